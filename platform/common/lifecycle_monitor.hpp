// The application's lifecycle as the host reports it, fanned out to observers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::common {

enum class LifecycleState : uint32_t { Unknown = 0, Foreground = 1, Inactive = 2, Background = 3 };
enum class LifecycleMonitoringState : uint32_t { Stopped = 0, Started = 1 };

class LifecycleObserver {
 public:
  virtual ~LifecycleObserver() = default;
  virtual void onMonitoringStateChanged(LifecycleMonitoringState state,
                                        const std::optional<std::string>& message) = 0;
  virtual void onLifecycleStateChanged(LifecycleState state) = 0;
};

class LifecycleMonitor {
 public:
  void registerObserver(const std::shared_ptr<LifecycleObserver>& observer);
  void unregisterObserver(const std::shared_ptr<LifecycleObserver>& observer);
  LifecycleState state() const;
  // Called by the host; observers hear of it on the calling thread, and may
  // (un)register observers while they do.
  void setLifecycleState(LifecycleState state);

 private:
  mutable Mutex mutex_;
  LifecycleState state_ LUMORA_GUARDED_BY(mutex_) = LifecycleState::Unknown;
  std::vector<std::shared_ptr<LifecycleObserver>> observers_ LUMORA_GUARDED_BY(mutex_);
};

class LifecycleMonitorFactory {
 public:
  static std::shared_ptr<LifecycleMonitor> getOrCreate();
};

}  // namespace lumora::common
