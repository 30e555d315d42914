/*
 * Keeps the entered count and the pending notifications in one state that all copies share under a
 * mutex. leave hands the pending list over when the count drops to zero, and notify either adds
 * its task to that list or posts it at once.
 */
#include "lumora/platform/host/dispatch_group.hpp"

#include <utility>
#include <vector>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {

struct DispatchGroup::State {
  common::Mutex mutex;
  size_t entered LUMORA_GUARDED_BY(mutex) = 0;
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> waiting LUMORA_GUARDED_BY(mutex);
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
  common::MutexLock lock(state_->mutex);
  ++state_->entered;
}

void DispatchGroup::leave() const {
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> due;
  {
    common::MutexLock lock(state_->mutex);
    if (state_->entered == 0) {
      common::Log::error("Dispatch group left more often than entered");
      return;
    }
    // The due tasks are taken out under the lock but posted after it, so queue->async never runs
    // while the group's mutex is held. A notify that comes after this finds zero and posts its
    // task directly.
    if (--state_->entered == 0) due.swap(state_->waiting);
  }
  for (auto& [queue, task] : due)
    queue->async(std::move(task));
}

void DispatchGroup::notify(std::shared_ptr<DispatchQueue> queue, Task task) const {
  {
    common::MutexLock lock(state_->mutex);
    // Only a nonzero count defers the task; at zero it skips the list and goes straight to its
    // queue.
    if (state_->entered > 0) {
      state_->waiting.emplace_back(std::move(queue), std::move(task));
      return;
    }
  }
  queue->async(std::move(task));
}

}  // namespace lumora::host
