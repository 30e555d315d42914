#include "platform/common/telemetry_utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/common/private_folder.hpp"
#include "platform/common/util.hpp"

namespace lumora::common {
namespace {

std::filesystem::path dataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "lumora";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local/share/lumora";
  }
  return {};
}

bool isUserId(const std::string& text) {
  return text.size() == 36 && text.find_first_not_of("0123456789abcdef-") == std::string::npos;
}

std::string readUserId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  return isUserId(text) ? text : std::string();
}

void writeUserId(const std::filesystem::path& folder, const std::string& id) {
  if (createPrivateFolders(folder)) return;
  const auto temporary = folder / ("telemetry_user_id." + id);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string line = id + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::fsync(fd);
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), (folder / "telemetry_user_id").c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

}  // namespace

std::string TelemetryUtils::getUserID() {
  static std::once_flag once;
  static std::string id;
  std::call_once(once, [] {
    const auto folder = dataFolder();
    if (!folder.empty()) id = readUserId(folder / "telemetry_user_id");
    if (!id.empty()) return;
    id = util::generateUUID();
    if (!folder.empty()) writeUserId(folder, id);
  });
  return id;
}

}  // namespace lumora::common
