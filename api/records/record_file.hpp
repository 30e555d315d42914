// The file of one record store in Application Support: read whole but never
// more than `kMaxBytes`, nor through a link, nor from a FIFO or device;
// written atomically (temporary file, fsync, rename; mode 0600 in a 0700
// folder); set aside under a new name when it cannot be read, so that the
// next write never replaces records that were only unreadable (and kept
// beside, before the first write, when some of its records could not be
// read), and never written when the reader would refuse it. Processes
// sharing the file take its lock around replacing, removing or setting it
// aside (reading needs none: a file is replaced whole), and each keeps the
// file it last read or wrote open, so that its inode number is never reused
// while it looks: a file saved since has another, however coarse the file
// times.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/host/file_lock.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/regular_file.hpp"
#include "lumora/platform/host/url.hpp"

namespace LumoraSearch {

class RecordFile {
 public:
  // The most a record file may hold: what the property-list reader takes.
  static constexpr size_t kMaxBytes = lumora::host::property_list::kMaxInputBytes;

  // `storedTypeName` names the stored value in log lines.
  RecordFile(lumora::host::Url url, std::string storedTypeName);

  const lumora::host::Url& url() const { return url_; }
  std::filesystem::path path() const { return url_.path(); }
  const std::string& storedTypeName() const { return storedTypeName_; }

  // Nothing when there is no file; else its bytes or the failure's text.
  // Remembers which file it looked at.
  std::optional<lumora::common::Expected<std::vector<uint8_t>, std::string>> read();
  // Whether the name holds another file (or none) than the one this object
  // last read, wrote or removed, or that file was changed in place: another
  // process changed it since.
  bool changedSinceSeen() const;
  // What became of a file that could not be read.
  enum class Unreadable {
    // Moved aside, or kept in place and never replaced when it cannot be.
    setAside,
    // Left in place for now, its lock not to be had: looked at again by the
    // next read.
    left,
    // The name holds another file by now: read that one.
    replaced,
  };
  // Logs why the content could not be read and moves aside the very file
  // that was read, under the file's lock (taken here unless `lockHeld`).
  Unreadable failedToRead(const std::string& reason, bool lockHeld);
  // Logs a record of the file read that is left out (`record` names it,
  // `reason` says why); that file is kept beside before the first write or
  // removal that would drop the record.
  void leftOutOnRead(const std::string& reason, const std::string& record);
  // Replaces the file as a whole; false when it was not written. One
  // larger than the reader takes is not; that what it holds is within the
  // reader's ceilings is the encoder's to ensure (it counts them as it
  // writes).
  bool write(std::span<const uint8_t> bytes);
  // False when a file stays.
  bool remove();

  // How long a save waits for another process to let go of the lock, and
  // how long while that process lives (neither stopped nor gone): the
  // holder's save is under way, and holds the lock only to write.
  static constexpr std::chrono::seconds kLockWait{2};
  static constexpr std::chrono::seconds kLiveHolderWait{15};

  // The lock that every writer of the file holds while it replaces or
  // removes the file, taken by `deadline`, or by `liveHolderDeadline` while
  // a live process holds it. Nothing when it was not free by then or cannot
  // be had: the caller does not write. The failure is logged once until a
  // lock is taken again, saying whether a later save can be expected; when
  // `isLast()` says, after the wait, that no later save will come (the
  // process exits meanwhile, say), it is logged as changes lost. A lock
  // file that cannot be locked is set aside (logged) and a new one made.
  std::optional<lumora::host::FileLock> lockForSaving(
      lumora::host::FileLock::Clock::time_point deadline,
      lumora::host::FileLock::Clock::time_point liveHolderDeadline,
      const std::function<bool()>& isLast);
  // The lock when it is free now; a failure is not logged.
  std::optional<lumora::host::FileLock> tryLock();
  // Removes the temporary files of saves that were killed midway. Only under
  // the lock: every live writer holds it while its temporary file exists.
  void removeStaleTemporaries() const;

  // Where an unreadable file goes: beside it, named after it and the time.
  std::filesystem::path asidePath() const;

 private:
  lumora::common::Expected<lumora::host::FileLock, lumora::host::PlatformError> lock(
      lumora::host::FileLock::Clock::time_point deadline,
      lumora::host::FileLock::Clock::time_point liveHolderDeadline = {});
  void forgetSeen();
  // Keeps the file read beside before it is replaced or removed, when some
  // of its records were left out; false when it cannot be kept.
  bool keepReadFileIfDue();

  lumora::host::Url url_;
  std::string storedTypeName_;
  // False while an unreadable file could not be moved aside: writing would
  // destroy it.
  bool writable_ = true;
  // Whether the last failure to lock was logged: once until a lock is taken.
  bool lockFailureLogged_ = false;
  // Whether the file last read left records out: kept before it goes.
  bool keepReadFile_ = false;
  // What the name held when last looked at, and that file kept open.
  std::optional<lumora::host::FileIdentity> seen_;
  lumora::common::UniqueFd held_;
};

}  // namespace LumoraSearch
