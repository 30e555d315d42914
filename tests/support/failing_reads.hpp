// Injected read failures for tests of what a failed system read does: real
// descriptors on a real file whose reads fail, not a stand-in reader.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// While it lives, every read of the file through a descriptor the process
// holds fails (EBADF): each such descriptor is pointed at the same file
// opened for writing only, and back when it goes. The file itself stays as
// it was.
class FailingReads {
 public:
  explicit FailingReads(const std::filesystem::path& path)
      : writeOnly_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {
    struct stat file;
    if (::fstat(writeOnly_, &file) != 0) throw std::runtime_error("cannot open " + path.string());
    std::vector<int> readers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const int fd = std::stoi(entry.path().filename().string());
      struct stat held;
      if (::fstat(fd, &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino &&
          (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        readers.push_back(fd);
      }
    }
    for (const int fd : readers) {
      saved_.emplace_back(fd, ::dup(fd));
      ::dup2(writeOnly_, fd);
    }
  }
  ~FailingReads() {
    for (const auto& [fd, saved] : saved_) {
      ::dup2(saved, fd);
      ::close(saved);
    }
    ::close(writeOnly_);
  }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;

 private:
  int writeOnly_;
  std::vector<std::pair<int, int>> saved_;
};

}  // namespace testsupport
