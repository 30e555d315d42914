#include "core/engine/shared_scheduler.hpp"

#include <mutex>

namespace lumora::search {

std::shared_ptr<common::Scheduler> sharedScheduler() {
  static std::mutex mutex;
  static std::weak_ptr<common::Scheduler> slot;
  std::lock_guard lock(mutex);
  if (auto scheduler = slot.lock()) return scheduler;
  auto scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);
  slot = scheduler;
  return scheduler;
}

}  // namespace lumora::search
