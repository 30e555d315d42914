#include "lumora/platform/common/telemetry_utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "lumora/platform/common/private_folder.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/common/util.hpp"

namespace lumora::common {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "telemetry_user_id";
constexpr size_t kReadLimit = 64;  // an id and its line break fit well within
constexpr int kAttempts = 4;       // bounds a tug of war with other processes

fs::path dataFolder() {
  const auto dataHome = xdgBaseFolder("XDG_DATA_HOME", ".local/share");
  return dataHome ? *dataHome / "lumora" : fs::path();
}

bool isUserId(const std::string& text) {
  return text.size() == 36 && text.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

// What holds the id file's name: an id, nothing, or something else, known by
// device and inode so that only that very entry is ever removed.
struct StoredId {
  std::string id;  // empty unless the file holds a valid id
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads a few bytes at most, without waiting or following a link: the name may
// hold a FIFO, a device or a link to one.
StoredId readStoredId(const fs::path& file) {
  StoredId stored;
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) != 0) {
    stored.exists = errno != ENOENT;
    return stored;
  }
  stored = {{}, true, entry.st_dev, entry.st_ino};
  if (!S_ISREG(entry.st_mode)) return stored;
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat opened {};
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return stored;
  char buffer[kReadLimit];
  size_t size = 0;
  while (size < sizeof buffer) {
    const ssize_t got = ::read(fd.get(), buffer + size, sizeof buffer - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<size_t>(got);
  }
  const std::string_view text(buffer, size);
  const std::string line(text.substr(0, text.find('\n')));
  if (isUserId(line)) stored.id = line;
  return stored;
}

void removeIfUnchanged(const fs::path& file, const StoredId& seen) {
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) == 0 && entry.st_dev == seen.device &&
      entry.st_ino == seen.inode) {
    ::unlink(file.c_str());
  }
}

// A complete private file holding `id` beside the id file, or an empty path.
fs::path writeTemporary(const fs::path& folder, const std::string& id) {
  if (createPrivateFolders(folder)) return {};
  fs::path temporary = folder / (std::string(kFileName) + "." + id);
  UniqueFd fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return {};
  const std::string line = id + "\n";
  if (::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
      ::fsync(fd.get()) != 0) {
    ::unlink(temporary.c_str());
    return {};
  }
  return temporary;
}

// The id another process stored first, else a new one. The new file appears
// under its name only whole (link of a finished file), and never replaces an
// id: processes starting together all end up with the one that was linked first.
std::string loadOrCreateUserId(const fs::path& folder) {
  const fs::path file = folder / kFileName;
  const std::string fresh = util::generateUUID();
  fs::path temporary;
  std::string id = fresh;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const StoredId stored = readStoredId(file);
    if (!stored.id.empty()) {
      id = stored.id;
      break;
    }
    if (stored.exists) removeIfUnchanged(file, stored);
    if (temporary.empty()) temporary = writeTemporary(folder, fresh);
    if (temporary.empty() || ::link(temporary.c_str(), file.c_str()) == 0 || errno != EEXIST) {
      break;
    }
  }
  if (!temporary.empty()) ::unlink(temporary.c_str());
  return id;
}

}  // namespace

std::string TelemetryUtils::getUserID() {
  static std::once_flag once;
  // Never destroyed: a reporter starting while the process exits reads it.
  static auto& id = *new std::string;
  std::call_once(once, [] {
    const auto folder = dataFolder();
    id = folder.empty() ? util::generateUUID() : loadOrCreateUserId(folder);
  });
  return id;
}

}  // namespace lumora::common
