// An advisory lock that processes sharing a file take around their reads and
// writes of it: an exclusive flock on a lock file beside it, held while the
// object lives. Waits are bounded, so a stopped holder never hangs the
// others. A holder may remove the lock file before it lets go: whoever takes
// a lock checks that the name still leads to the file it locked, and starts
// again on the new file otherwise, so one name never means two locks.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/host/platform_error.hpp"

namespace lumora::host {

class FileLock {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr size_t kKeptAsides = 4;

  // Tries until `deadline` (once when it has passed), and on until
  // `liveHolderDeadline` while the holder is a live process (neither stopped
  // nor gone, as the system's list of locks tells): an ETIMEDOUT error when
  // another holder keeps the lock that long. Creates the lock file
  // (0644 less the umask) when missing. A regular file under that name is
  // used whoever owns it, opened read-only when it cannot be written. An
  // entry that cannot serve (a folder, a FIFO, a link, a file this process
  // cannot open) is renamed aside first, to "<lock file>.unusable-<time>",
  // under a lock of the folder so that two processes never both replace it;
  // the oldest asides go so that at most kKeptAsides stay. Any error on the
  // way (a name too long, say) ends the attempt with that error.
  static common::Expected<FileLock, PlatformError> acquire(
      const std::filesystem::path& lockFile, Clock::time_point deadline,
      Clock::time_point liveHolderDeadline = Clock::time_point::min());

  // Where an unusable entry was moved on the way, if one was.
  const std::optional<std::filesystem::path>& setAside() const { return setAside_; }
  // Removes the lock file; the lock holds until the object goes.
  void removeFile();

 private:
  FileLock(common::UniqueFd fd, std::filesystem::path path,
           std::optional<std::filesystem::path> setAside)
      : fd_(std::move(fd)), path_(std::move(path)), setAside_(std::move(setAside)) {}

  // Closing the descriptor releases the lock.
  common::UniqueFd fd_;
  std::filesystem::path path_;
  std::optional<std::filesystem::path> setAside_;
};

}  // namespace lumora::host
