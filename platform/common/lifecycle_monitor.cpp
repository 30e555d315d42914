/*
 * Keeps the latest lifecycle state and a list of observers behind one mutex, and tells each
 * registered observer of every state the host sets. Observers are held by shared pointer, so
 * registering keeps each one alive until it is unregistered.
 */
#include "lumora/platform/common/lifecycle_monitor.hpp"

#include <algorithm>

namespace lumora::common {

void LifecycleMonitor::registerObserver(const std::shared_ptr<LifecycleObserver>& observer) {
  // Null observers and ones already listed are ignored, so each observer hears a change once.
  if (!observer) return;
  MutexLock lock(mutex_);
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void LifecycleMonitor::unregisterObserver(const std::shared_ptr<LifecycleObserver>& observer) {
  MutexLock lock(mutex_);
  std::erase(observers_, observer);
}

LifecycleState LifecycleMonitor::state() const {
  MutexLock lock(mutex_);
  return state_;
}

void LifecycleMonitor::setLifecycleState(LifecycleState state) {
  // Copying the list under the lock and calling without it lets an observer register or unregister
  // during the call; one removed meanwhile still hears this change.
  std::vector<std::shared_ptr<LifecycleObserver>> snapshot;
  {
    MutexLock lock(mutex_);
    state_ = state;
    snapshot = observers_;
  }
  for (const auto& observer : snapshot)
    observer->onLifecycleStateChanged(state);
}

std::shared_ptr<LifecycleMonitor> LifecycleMonitorFactory::getOrCreate() {
  // Never destroyed: a reporter starting while the process exits asks for it.
  static const auto* monitor =
      new std::shared_ptr<LifecycleMonitor>(std::make_shared<LifecycleMonitor>());
  return *monitor;
}

}  // namespace lumora::common
