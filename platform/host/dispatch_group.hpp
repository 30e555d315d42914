// A dispatch group: counts work items that entered and not yet left, and
// posts each notification exactly once, when the count next reaches zero.
#pragma once

#include <memory>

#include "lumora/platform/host/dispatch_queue.hpp"

namespace lumora::host {

class DispatchGroup {
 public:
  DispatchGroup();

  // Copies share one group.
  void enter() const;
  // A leave without a matching enter is logged and ignored.
  void leave() const;
  // Posts `task` to `queue` once every entered item has left; at once (still
  // asynchronously) when the group is empty now.
  void notify(std::shared_ptr<DispatchQueue> queue, Task task) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumora::host
