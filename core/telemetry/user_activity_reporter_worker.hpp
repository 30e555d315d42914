// The state of one component-usage reporter: counts uses per component and
// sends "search.user_activity" events, debounced at first and at most once
// per interval afterwards, and everything pending when the application goes
// to the background. Lives on the reporter's own scheduler and takes no lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "lumora/core/telemetry/user_activity_reporter_options.hpp"
#include "lumora/model/platform_client.hpp"
#include "lumora/platform/common/async_object.hpp"
#include "lumora/platform/common/lifecycle_monitor.hpp"

namespace lumora::search {

class UserActivityReporterWorker {
 public:
  using Self = common::AsyncProxy<UserActivityReporterWorker>;

  // `scheduler` is the one the worker lives on; its clock times the sends.
  // Without a platform client the worker makes one of its own, on a
  // scheduler of its own.
  UserActivityReporterWorker(Self self, UserActivityReporterOptions options,
                             common::SchedulerHandle scheduler,
                             std::shared_ptr<PlatformClient> platformClient);
  ~UserActivityReporterWorker();
  UserActivityReporterWorker(const UserActivityReporterWorker&) = delete;
  UserActivityReporterWorker& operator=(const UserActivityReporterWorker&) = delete;

  void reportActivity(std::string component);
  void onLifecycleStateChanged(common::LifecycleState state);

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct ComponentReport {
    std::optional<TimePoint> lastSent;  // absent: never sent
    uint64_t usageCount = 0;            // uses since the last event
  };

  class LifecycleObserverProxy;

  void sendComponentActivityDelayed(std::string component, uint64_t expectedCount);
  void sendComponentActivity(std::string component);
  void sendActivity(const std::string& component, ComponentReport& report);
  TimePoint now() const;

  Self self_;
  UserActivityReporterOptions options_;
  common::SchedulerHandle scheduler_;
  std::chrono::nanoseconds debounce_;
  std::chrono::nanoseconds interval_;
  std::string clientUuid_;
  std::shared_ptr<PlatformClient> platformClient_;
  std::string platform_;
  std::unordered_map<std::string, ComponentReport> components_;
  std::shared_ptr<common::LifecycleMonitor> lifecycleMonitor_;
  std::shared_ptr<common::LifecycleObserver> lifecycleObserver_;
};

}  // namespace lumora::search
