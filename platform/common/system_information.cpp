#include "platform/common/system_information.hpp"

#include <sys/utsname.h>

#include <mutex>

namespace lumora::common {
namespace {

struct ApplicationSlot {
  std::mutex mutex;
  std::string name;
  std::string version;
};

ApplicationSlot& applicationSlot() {
  static ApplicationSlot slot;
  return slot;
}

}  // namespace

std::optional<SystemInformation> SystemInformationProvider::getSystemInformation() {
  utsname names{};
  if (uname(&names) != 0) return std::nullopt;
  auto& slot = applicationSlot();
  std::lock_guard lock(slot.mutex);
  return SystemInformation{names.sysname, slot.name, slot.version};
}

void SystemInformationProvider::setApplication(std::string name, std::string version) {
  auto& slot = applicationSlot();
  std::lock_guard lock(slot.mutex);
  slot.name = std::move(name);
  slot.version = std::move(version);
}

}  // namespace lumora::common
