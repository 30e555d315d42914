#include "lumora/platform/host/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "lumora/platform/host/date.hpp"

namespace lumora::host {
namespace {

using Clock = FileLock::Clock;

// Rounds of the name changing under a waiter (a holder removing the lock
// file, an entry being replaced) that it follows once its deadline passed.
constexpr int kLateRounds = 4;

bool usable(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Zero once `fd` is locked; else the error, ETIMEDOUT when another holds it
// past `deadline`.
int lockBy(int fd, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    const auto now = Clock::now();
    if (now >= deadline) return ETIMEDOUT;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

std::filesystem::path unusedAsideName(const std::filesystem::path& path) {
  const auto stamp = std::to_string(Date::now().microsecondsSinceReference());
  for (int n = 0;; ++n) {
    auto aside = path;
    aside += ".unusable-" + stamp + (n > 0 ? "-" + std::to_string(n) : "");
    struct stat info {};
    if (::lstat(aside.c_str(), &info) != 0 && errno == ENOENT) return aside;
  }
}

// Renames the entry at `path` aside when it cannot serve as a lock file.
// Under the folder's lock, and checked again there: another process may have
// replaced it with a proper lock file that it holds. Where it went, nothing
// when it had not to move, or the error.
common::Expected<std::optional<std::filesystem::path>, int> setAsideUnusable(
    const std::filesystem::path& path, Clock::time_point deadline) {
  const auto parent = path.has_parent_path() ? path.parent_path() : ".";
  common::UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return common::makeUnexpected(errno);
  if (const int error = lockBy(folder.get(), deadline)) return common::makeUnexpected(error);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<std::filesystem::path>();
    return common::makeUnexpected(errno);
  }
  if (usable(info)) return std::optional<std::filesystem::path>();
  auto aside = unusedAsideName(path);
  // A rename moves the entry itself, whatever it is, without opening it.
  if (std::rename(path.c_str(), aside.c_str()) != 0) return common::makeUnexpected(errno);
  return std::optional<std::filesystem::path>(std::move(aside));
}

}  // namespace

common::Expected<FileLock, PlatformError> FileLock::acquire(const std::filesystem::path& lockFile,
                                                            Clock::time_point deadline) {
  const auto failure = [&](int errorNumber) {
    return common::makeUnexpected(
        PlatformError::posix(errorNumber, "Cannot lock " + lockFile.string()));
  };
  std::optional<std::filesystem::path> setAside;
  for (int lateRounds = 0;; lateRounds += Clock::now() >= deadline ? 1 : 0) {
    if (lateRounds > kLateRounds) return failure(ETIMEDOUT);
    struct stat entry {};
    if (::lstat(lockFile.c_str(), &entry) == 0 && !usable(entry)) {
      auto moved = setAsideUnusable(lockFile, deadline);
      if (!moved) return failure(moved.error());
      if (*moved) setAside = std::move(*moved);
      continue;
    }
    // Whatever holds the name by now, opening it neither follows a link nor
    // waits; what is not a usable file is found on the next round.
    common::UniqueFd fd(
        ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd && errno != ELOOP && errno != EISDIR) return failure(errno);
    struct stat held {};
    if (!fd || ::fstat(fd.get(), &held) != 0 || !usable(held)) continue;
    if (const int error = lockBy(fd.get(), deadline)) return failure(error);
    // The holder may have removed the file while this waited for it.
    struct stat named {};
    if (::lstat(lockFile.c_str(), &named) == 0 && sameFile(named, held)) {
      return FileLock(std::move(fd), lockFile, std::move(setAside));
    }
  }
}

void FileLock::removeFile() {
  struct stat held {
  }, named{};
  if (::fstat(fd_.get(), &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
      sameFile(held, named)) {
    ::unlink(path_.c_str());
  }
}

}  // namespace lumora::host
