/*
 * Manages one record file on disk, along with a sibling ".lock" file. read records the identity of
 * the file it read and keeps that file open. failedToRead, keepReadFileIfDue, write and remove
 * compare the current identity at the path with the recorded one, so a file another process
 * replaced is never moved, kept or overwritten as if it were the one read. writable_ gates write
 * and remove after an unreadable file could not be moved. keepReadFile_, set by leftOutOnRead,
 * makes the next write or remove first hard-link the file as read beside it, so records that could
 * not be read survive.
 */
#include "lumora/api/records/record_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/host/atomic_file.hpp"
#include "lumora/platform/host/date.hpp"

namespace LumoraSearch {
namespace {

// Owner read and write only.
constexpr mode_t kRecordFileMode = 0600;

void logError(const std::string& message) {
  Logger::questra().error(message, LogCategory::userRecords);
}

// What `writeFileAtomically` names its temporary file: "." + the name + "."
// + six letters or digits.
bool isTemporaryOf(const std::string& candidate, const std::string& name) {
  // With the name "x", ".x.a1B2c3" matches, while ".x.tmp" fails on length.
  const std::string prefix = "." + name + ".";
  if (candidate.size() != prefix.size() + 6 || !candidate.starts_with(prefix)) return false;
  for (size_t i = prefix.size(); i < candidate.size(); ++i) {
    const char c = candidate[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

RecordFile::RecordFile(lumora::host::Url url, std::string storedTypeName)
    : url_(std::move(url)), storedTypeName_(std::move(storedTypeName)) {}

std::optional<lumora::common::Expected<std::vector<uint8_t>, std::string>> RecordFile::read() {
  // Every read starts from a clean state. If no file exists, the result is nullopt and the file
  // may be written.
  forgetSeen();
  keepReadFile_ = false;
  seen_ = lumora::host::fileIdentity(path());
  if (!seen_) {
    writable_ = true;
    return std::nullopt;
  }
  auto read = lumora::host::readRegularFileKeptOpen(path(), kMaxBytes);
  // On a read error, seen_ keeps the identity taken just before, which failedToRead compares with.
  if (!read) return lumora::common::makeUnexpected(read.error().description());
  // The identity of the opened file replaces the one taken by path. This way a swap between the
  // two steps is not mistaken for the file that was read.
  seen_ = read->contents.identity;
  held_ = std::move(read->file);
  writable_ = true;
  return std::move(read->contents.bytes);
}

bool RecordFile::changedSinceSeen() const {
  return lumora::host::fileIdentity(path()) != seen_;
}

void RecordFile::forgetSeen() {
  seen_.reset();
  held_.reset();
}

std::filesystem::path RecordFile::asidePath() const {
  // Uses a microsecond stamp, adding "-1", "-2" and so on while an entry by that name exists.
  // symlink_status makes even a dangling link count as existing.
  const auto stamp = std::to_string(lumora::host::Date::now().microsecondsSinceReference());
  auto aside = path();
  aside += ".unreadable-" + stamp;
  std::error_code ignored;
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ignored)); ++n) {
    aside = path();
    aside += ".unreadable-" + stamp + "-" + std::to_string(n);
  }
  return aside;
}

// Returns left if the lock cannot be had within kLockWait, and replaced if the file changed since
// it was read. Otherwise it returns setAside, even when the rename fails.
RecordFile::Unreadable RecordFile::failedToRead(const std::string& reason, bool lockHeld) {
  logError("Failed to initialize Data: " + reason + " for url: " + url_.absoluteString() +
           " for type " + storedTypeName_);
  keepReadFile_ = false;
  // Another process may have set the file aside and saved a new one since
  // this one read it: only the file read goes, and no writer moves it
  // meanwhile.
  std::optional<lumora::host::FileLock> locked;
  if (!lockHeld) {
    auto taken = lock(lumora::host::FileLock::Clock::now() + kLockWait);
    if (!taken) {
      forgetSeen();
      logError("Not moving the unreadable file " + path().string() +
               " aside now, its lock is not to be had: it is kept and read again before the "
               "next save");
      return Unreadable::left;
    }
    locked = std::move(*taken);
  }
  if (lumora::host::fileIdentity(path()) != seen_) {
    forgetSeen();
    return Unreadable::replaced;
  }
  // A rename moves the entry itself, whatever it is (a link, a FIFO, a
  // device node), without opening it.
  const auto aside = asidePath();
  if (std::rename(path().c_str(), aside.c_str()) == 0) {
    logError("Moved the unreadable file aside to " + aside.string());
    // Nothing remains at the path now, so a new file may be written and the old identity is
    // dropped.
    writable_ = true;
    forgetSeen();
  } else {
    logError("Failed to move the unreadable file aside; it is kept and not replaced: " +
             path().string());
    // This blocks write and remove until a later read sets writable_ again.
    writable_ = false;
  }
  return Unreadable::setAside;
}

void RecordFile::leftOutOnRead(const std::string& reason, const std::string& record) {
  logError("Failed to initialize Data: " + reason + " for url: " + url_.absoluteString() +
           " for type " + storedTypeName_ + ": " + record +
           " is left out, the others are read; the file is kept beside before it is replaced");
  // keepReadFileIfDue consumes this flag before the next write or remove.
  keepReadFile_ = true;
}

bool RecordFile::keepReadFileIfDue() {
  if (!keepReadFile_) return true;
  // Under the lock, the name still holding the file read: a second name
  // keeps it whole when the name gets the new file.
  const auto aside = asidePath();
  // The hard link keeps the inode that was read. If the identity changed or the link fails, saving
  // is refused and the flag stays set, so the next save tries again.
  if (lumora::host::fileIdentity(path()) != seen_ || ::link(path().c_str(), aside.c_str()) != 0) {
    logError("Not saving " + storedTypeName_ + ": the file " + path().string() +
             ", some records of which could not be read, cannot be kept beside");
    return false;
  }
  logError("Kept the file as read, with the records that could not be read, aside at " +
           aside.string());
  keepReadFile_ = false;
  return true;
}

bool RecordFile::write(std::span<const uint8_t> bytes) {
  if (!writable_) {
    logError("Not saving " + storedTypeName_ + ": the unreadable file " + path().string() +
             " is still in place");
    return false;
  }
  if (!keepReadFileIfDue()) return false;
  // Written only when the next start reads it back: else what is saved
  // would be set aside there as unreadable. The encoder refuses a list
  // that holds more than the reader takes as it writes it; its size is
  // checked here.
  if (bytes.size() > kMaxBytes) {
    // The shift converts bytes to whole MiB by integer division, so a limit of 8388608 shows as 8.
    logError("Not saving " + storedTypeName_ + ": the file would not be read back (larger than " +
             std::to_string(kMaxBytes >> 20) + " MiB); it keeps what it held");
    return false;
  }
  auto written = lumora::host::writeFileAtomicallyKeptOpen(path(), bytes, kRecordFileMode);
  if (!written) {
    logError("Failed to save " + storedTypeName_ + ": " + written.error().description());
    return false;
  }
  // The new file is kept open and its identity recorded, so later checks compare against what this
  // process wrote.
  held_ = std::move(*written);
  seen_ = lumora::host::fileIdentity(held_);
  return true;
}

bool RecordFile::remove() {
  if (!writable_ || !keepReadFileIfDue()) return false;
  // A missing file counts as removed.
  if (::unlink(path().c_str()) != 0 && errno != ENOENT) {
    logError("Failed to remove item at " + url_.absoluteString());
    return false;
  }
  forgetSeen();
  return true;
}

lumora::common::Expected<lumora::host::FileLock, lumora::host::PlatformError> RecordFile::lock(
    lumora::host::FileLock::Clock::time_point deadline,
    lumora::host::FileLock::Clock::time_point liveHolderDeadline) {
  auto lockPath = path();
  lockPath += ".lock";
  // The lock file sits beside the record file under the name plus ".lock".
  auto locked = lumora::host::FileLock::acquire(lockPath, deadline, liveHolderDeadline);
  if (locked && locked->setAside()) {
    logError("Moved the unusable lock file of " + storedTypeName_ + " aside to " +
             locked->setAside()->string());
  }
  return locked;
}

std::optional<lumora::host::FileLock> RecordFile::lockForSaving(
    lumora::host::FileLock::Clock::time_point deadline,
    lumora::host::FileLock::Clock::time_point liveHolderDeadline,
    const std::function<bool()>& isLast) {
  auto locked = lock(deadline, liveHolderDeadline);
  if (locked) {
    // Resetting the flag lets the next run of failures be logged again.
    lockFailureLogged_ = false;
    return std::move(*locked);
  }
  // ETIMEDOUT means the wait ran to its deadline with the lock held. Other errors are causes that
  // waiting may not clear.
  const bool heldByAnother = locked.error().code == ETIMEDOUT;
  // Asked after the wait: the process may have begun to exit meanwhile, and
  // then no later save comes to keep a promise.
  if (isLast()) {
    logError("Not saving " + storedTypeName_ + ", its lock " +
             (heldByAnother ? std::string("is not to be had (another process holds it)")
                            : "cannot be had (" + locked.error().description() + ")") +
             ": the changes since the last save are lost");
  } else if (!lockFailureLogged_) {
    // Only the first failure in a run is logged, unless this is the last save.
    lockFailureLogged_ = true;
    // Only a lock that another process holds is sure to come free.
    if (heldByAnother) {
      logError("Not saving " + storedTypeName_ +
               " now, its lock is not to be had (another process holds it): the changes are "
               "kept and saved with the next change");
    } else {
      logError("Not saving " + storedTypeName_ + ", its lock cannot be had (" +
               locked.error().description() +
               "): the changes are kept in memory only, and each later change tries again");
    }
  }
  return std::nullopt;
}

std::optional<lumora::host::FileLock> RecordFile::tryLock() {
  // A deadline of now means the lock is tried once, with no wait.
  auto locked = lock(lumora::host::FileLock::Clock::now());
  if (!locked) return std::nullopt;
  return std::move(*locked);
}

void RecordFile::removeStaleTemporaries() const {
  const auto name = path().filename().string();
  std::error_code error;
  int removed = 0;
  // Iteration stops quietly at the first directory error.
  for (std::filesystem::directory_iterator it(path().parent_path(), error), end;
       !error && it != end; it.increment(error)) {
    const auto& entry = it->path();
    if (!isTemporaryOf(entry.filename().string(), name)) continue;
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(entry, ignored);
    // Only regular files are unlinked, so links and other entries with a matching name stay. A
    // failed unlink is not counted.
    if (std::filesystem::is_regular_file(status) && ::unlink(entry.c_str()) == 0) ++removed;
  }
  if (removed > 0) {
    Logger::questra().info("Removed " + std::to_string(removed) + " temporary file(s) of " +
                               storedTypeName_ + " left by interrupted saves",
                           LogCategory::userRecords);
  }
}

}  // namespace LumoraSearch
