// An advisory lock that processes sharing a file take around their reads and
// writes of it: an exclusive flock on a lock file beside it, held while the
// object lives. The lock file stays (removing it would let two processes lock
// two different files of the same name).
#pragma once

#include <filesystem>

#include "platform/common/expected.hpp"
#include "platform/common/unique_fd.hpp"
#include "platform/host/platform_error.hpp"

namespace lumora::host {

class FileLock {
 public:
  enum class Wait { untilFree, no };

  // Creates the lock file (0600) when missing. With `Wait::no`, a lock that
  // another holder has gives an EWOULDBLOCK error at once.
  static common::Expected<FileLock, PlatformError> acquire(const std::filesystem::path& lockFile,
                                                           Wait wait);

 private:
  explicit FileLock(common::UniqueFd fd) : fd_(std::move(fd)) {}

  // Closing the descriptor releases the lock.
  common::UniqueFd fd_;
};

}  // namespace lumora::host
