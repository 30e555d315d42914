/*
 * Combines the kernel's system name from uname with an application name and version that the host
 * stores in one mutex-guarded static slot.
 */
#include "lumora/platform/common/system_information.hpp"

#include <sys/utsname.h>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::common {
namespace {

struct ApplicationSlot {
  Mutex mutex;
  std::string name LUMORA_GUARDED_BY(mutex);
  std::string version LUMORA_GUARDED_BY(mutex);
};

ApplicationSlot& applicationSlot() {
  static ApplicationSlot slot;
  return slot;
}

}  // namespace

std::optional<SystemInformation> SystemInformationProvider::getSystemInformation() {
  utsname names{};
  // A failed uname yields nothing, even when the application has been set.
  if (uname(&names) != 0) return std::nullopt;
  auto& slot = applicationSlot();
  MutexLock lock(slot.mutex);
  // Fields the host never set come back empty.
  return SystemInformation{names.sysname, slot.name, slot.version};
}

void SystemInformationProvider::setApplication(std::string name, std::string version) {
  auto& slot = applicationSlot();
  MutexLock lock(slot.mutex);
  slot.name = std::move(name);
  slot.version = std::move(version);
}

}  // namespace lumora::common
