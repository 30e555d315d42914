#include "lumora/platform/host/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lumora/platform/host/date.hpp"

namespace lumora::host {
namespace {

using Clock = FileLock::Clock;

// Rounds of the name changing under a waiter (a holder removing the lock
// file, an entry being replaced) that it follows once its deadline passed.
constexpr int kLateRounds = 4;

// It holds nothing; other users sharing the folder lock it read-only.
constexpr mode_t kLockFileMode = 0644;
constexpr std::string_view kAsideMark = ".unusable-";
// Bounds the search for a free aside name within one microsecond.
constexpr int kAsideNameTries = 100;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Bounds the reading of the system's list of locks.
constexpr int kMaxListedLocks = 1'000'000;
// How often a waiter past its deadline asks whether the holder lives.
constexpr auto kLivenessPause = std::chrono::milliseconds(100);

// Whether the process `pid` runs or sleeps: not stopped, nor gone.
bool isLive(std::string_view pid) {
  if (pid.empty() || pid == "0") return false;
  std::ifstream stat("/proc/" + std::string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state follows the command's name, which may hold anything.
  const auto named = line.rfind(')');
  if (named == std::string::npos || named + 2 >= line.size()) return false;
  const char state = line[named + 2];
  return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

// Whether a live process holds a flock on the open file `fd`, as the
// system's list of locks tells; false when it cannot be told.
bool heldByLiveProcess(int fd) {
  struct stat held {};
  if (::fstat(fd, &held) != 0) return false;
  std::ostringstream wanted;
  wanted << std::hex;
  wanted.width(2);
  wanted.fill('0');
  wanted << major(held.st_dev) << ':';
  wanted.width(2);
  wanted << minor(held.st_dev) << ':' << std::dec << held.st_ino;
  std::ifstream locks("/proc/locks");
  std::string line;
  for (int n = 0; n < kMaxListedLocks && std::getline(locks, line); ++n) {
    // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, file;
    if (!(fields >> number >> kind >> advisory >> mode >> pid >> file)) continue;
    if (kind == "FLOCK" && file == wanted.str() && isLive(pid)) return true;
  }
  return false;
}

// Zero once `fd` is locked; else the error, ETIMEDOUT when another holds it
// past `deadline`, or past `liveDeadline` while that holder lives.
int lockBy(int fd, Clock::time_point deadline, Clock::time_point liveDeadline) {
  auto pause = std::chrono::milliseconds(1);
  Clock::time_point askedAt;
  // A holder that was not found may have let go just then: the lock is
  // tried once more, and its holder asked again, before giving up.
  bool confirming = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    const auto now = Clock::now();
    if (now >= deadline) {
      if (now >= liveDeadline) return ETIMEDOUT;
      if (confirming || now - askedAt >= kLivenessPause) {
        askedAt = now;
        const bool live = heldByLiveProcess(fd);
        if (!live && confirming) return ETIMEDOUT;
        confirming = !live;
        if (confirming) continue;
      }
    }
    const auto end = now < deadline ? deadline : liveDeadline;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// The lock file opened for flock, or why not; `unopenable` when an entry is
// there that can be opened neither way, which the caller sets aside.
struct LockFileOpening {
  common::UniqueFd fd;
  int error = 0;
  bool unopenable = false;
};

// Opens the lock file read-write where allowed (made when missing), else
// read-only: flock needs no write access. Never follows a link nor waits.
LockFileOpening openForLocking(const std::filesystem::path& path) {
  const auto openWith = [&](int flags) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    LockFileOpening opened;
    opened.fd.reset(::open(path.c_str(), flags | kFlags, kLockFileMode));
    opened.error = opened.fd ? 0 : errno;
    return opened;
  };
  auto opened = openWith(O_RDWR | O_CREAT);
  if (opened.error != EACCES) return opened;
  opened = openWith(O_RDONLY);
  opened.unopenable = opened.error == EACCES;
  if (opened.error != ENOENT) return opened;
  // Nothing there: the folder's answer to making it stands until the folder
  // changes (EEXIST when another process made it meanwhile).
  return openWith(O_RDWR | O_CREAT | O_EXCL);
}

// Takes the decimal number that `text` starts with off it.
bool takeNumber(std::string_view& text, uint64_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

// Where an aside was put in the order of its making: the time and the
// number that made its name unique; nothing for another name.
std::optional<std::pair<uint64_t, uint64_t>> asideOrder(std::string_view name,
                                                        std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  std::pair<uint64_t, uint64_t> order{};
  if (!takeNumber(name, order.first)) return std::nullopt;
  if (name.empty()) return order;
  if (!name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  if (!takeNumber(name, order.second) || !name.empty()) return std::nullopt;
  return order;
}

// Removes the oldest asides of `path` in `folder` until fewer than
// kKeptAsides are left, so that a new one keeps their number bounded. An
// aside that cannot go (a folder with something in it) is left.
void removeOldAsides(const std::filesystem::path& folder, const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kAsideMark);
  std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::filesystem::path>> asides;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (auto order = asideOrder(it->path().filename().string(), prefix)) {
      asides.emplace_back(*order, it->path());
    }
  }
  if (asides.size() < FileLock::kKeptAsides) return;
  std::sort(asides.begin(), asides.end());
  const size_t surplus = asides.size() - FileLock::kKeptAsides + 1;
  for (size_t i = 0; i < surplus; ++i) {
    const auto& aside = asides[i].second;
    // Removes the entry itself; a link is not followed.
    if (::unlink(aside.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) {
      ::rmdir(aside.c_str());
    }
  }
}

// A name beside `path` that nothing holds; the error when a name cannot be
// looked at (one too long, say) or none is free.
common::Expected<std::filesystem::path, int> unusedAsideName(const std::filesystem::path& path) {
  const auto stamp = std::to_string(Date::now().microsecondsSinceReference());
  for (int n = 0; n < kAsideNameTries; ++n) {
    auto aside = path;
    aside += std::string(kAsideMark) + stamp + (n > 0 ? "-" + std::to_string(n) : "");
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0) continue;
    if (errno == ENOENT) return aside;
    return common::makeUnexpected(errno);
  }
  return common::makeUnexpected(EEXIST);
}

// Renames the entry at `path` aside when it cannot serve as a lock file: it
// is no regular file, or cannot be opened. Under the folder's lock, and
// checked again there: another process may have replaced it with a proper
// lock file that it holds. Where it went, nothing when it had not to move,
// or the error.
common::Expected<std::optional<std::filesystem::path>, int> setAsideUnusable(
    const std::filesystem::path& path, Clock::time_point deadline) {
  const auto parent = path.has_parent_path() ? path.parent_path() : ".";
  common::UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return common::makeUnexpected(errno);
  if (const int error = lockBy(folder.get(), deadline, deadline)) {
    return common::makeUnexpected(error);
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::optional<std::filesystem::path>();
    return common::makeUnexpected(errno);
  }
  if (S_ISREG(info.st_mode) && openForLocking(path).fd) {
    return std::optional<std::filesystem::path>();
  }
  removeOldAsides(parent, path);
  auto aside = unusedAsideName(path);
  if (!aside) return common::makeUnexpected(aside.error());
  // A rename moves the entry itself, whatever it is, without opening it.
  if (std::rename(path.c_str(), aside->c_str()) != 0) return common::makeUnexpected(errno);
  return std::optional<std::filesystem::path>(std::move(*aside));
}

}  // namespace

common::Expected<FileLock, PlatformError> FileLock::acquire(const std::filesystem::path& lockFile,
                                                            Clock::time_point deadline,
                                                            Clock::time_point liveHolderDeadline) {
  liveHolderDeadline = std::max(deadline, liveHolderDeadline);
  const auto failure = [&](int errorNumber) {
    return common::makeUnexpected(
        PlatformError::posix(errorNumber, "Cannot lock " + lockFile.string()));
  };
  std::optional<std::filesystem::path> setAside;
  const auto setAsideUnusableEntry = [&]() -> int {
    auto moved = setAsideUnusable(lockFile, deadline);
    if (!moved) return moved.error();
    if (*moved) setAside = std::move(*moved);
    return 0;
  };
  for (int lateRounds = 0;; lateRounds += Clock::now() >= deadline ? 1 : 0) {
    if (lateRounds > kLateRounds) return failure(ETIMEDOUT);
    // What is no regular file is never opened.
    struct stat entry {};
    if (::lstat(lockFile.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
      if (const int error = setAsideUnusableEntry()) return failure(error);
      continue;
    }
    // Whatever holds the name by now, opening it neither follows a link nor
    // waits; what is not a regular file is found on the next round.
    auto opened = openForLocking(lockFile);
    if (opened.unopenable) {
      if (const int error = setAsideUnusableEntry()) return failure(error);
      continue;
    }
    common::UniqueFd fd = std::move(opened.fd);
    if (!fd && opened.error != ELOOP && opened.error != EISDIR && opened.error != EEXIST) {
      return failure(opened.error);
    }
    struct stat held {};
    if (!fd || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (const int error = lockBy(fd.get(), deadline, liveHolderDeadline)) return failure(error);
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
