#include "lumora/core/engine/shared_scheduler.hpp"

#include <mutex>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

std::shared_ptr<common::Scheduler> sharedScheduler() {
  static common::Mutex mutex;
  // Never destroyed: an engine may still be starting while the process exits.
  static auto& slot LUMORA_GUARDED_BY(mutex) = *new std::weak_ptr<common::Scheduler>;
  common::MutexLock lock(mutex);
  if (auto scheduler = slot.lock()) return scheduler;
  auto scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);
  slot = scheduler;
  return scheduler;
}

}  // namespace lumora::search
