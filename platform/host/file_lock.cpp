#include "platform/host/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace lumora::host {

common::Expected<FileLock, PlatformError> FileLock::acquire(const std::filesystem::path& lockFile,
                                                            Wait wait) {
  const auto failure = [&](int errorNumber) {
    return common::makeUnexpected(
        PlatformError::posix(errorNumber, "Cannot lock " + lockFile.string()));
  };
  // Whatever holds the name, opening it neither follows a link nor waits.
  common::UniqueFd fd(
      ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd) return failure(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failure(errno);
  if (!S_ISREG(info.st_mode)) return failure(EINVAL);
  const int operation = LOCK_EX | (wait == Wait::no ? LOCK_NB : 0);
  while (::flock(fd.get(), operation) != 0) {
    if (errno != EINTR) return failure(errno);
  }
  return FileLock(std::move(fd));
}

}  // namespace lumora::host
