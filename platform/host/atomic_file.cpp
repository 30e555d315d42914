#include "lumora/platform/host/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lumora/platform/common/private_folder.hpp"

namespace lumora::host {
namespace {

common::Expected<void, PlatformError> failure(int errorNumber, const std::string& what,
                                              const std::filesystem::path& path) {
  return common::makeUnexpected(PlatformError::posix(errorNumber, what + " " + path.string()));
}

}  // namespace

common::Expected<void, PlatformError> writeFileAtomically(const std::filesystem::path& path,
                                                          std::span<const uint8_t> bytes,
                                                          mode_t mode) {
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return failure(errno, "Cannot create a temporary file for", path);
  int error = fchmod(fd, mode) == 0 ? 0 : errno;
  size_t written = 0;
  while (error == 0 && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else
      written += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return failure(error, "Cannot write", path);
  }
  // The rename is durable once the folder is flushed too.
  if (const int folder = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return {};
}

common::Expected<void, PlatformError> createPrivateFolder(const std::filesystem::path& path) {
  if (const std::error_code error = common::createPrivateFolders(path))
    return failure(error.value(), "Cannot create folder", path);
  return {};
}

}  // namespace lumora::host
