#include "platform/host/dispatch_group.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/common/log.hpp"

namespace lumora::host {

struct DispatchGroup::State {
  std::mutex mutex;
  size_t entered = 0;
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> waiting;
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
  std::lock_guard lock(state_->mutex);
  ++state_->entered;
}

void DispatchGroup::leave() const {
  std::vector<std::pair<std::shared_ptr<DispatchQueue>, Task>> due;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->entered == 0) {
      common::Log::error("Dispatch group left more often than entered");
      return;
    }
    if (--state_->entered == 0) due.swap(state_->waiting);
  }
  for (auto& [queue, task] : due)
    queue->async(std::move(task));
}

void DispatchGroup::notify(std::shared_ptr<DispatchQueue> queue, Task task) const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->entered > 0) {
      state_->waiting.emplace_back(std::move(queue), std::move(task));
      return;
    }
  }
  queue->async(std::move(task));
}

}  // namespace lumora::host
