/*
 * Counts component uses on the reporter's scheduler and sends "search.user_activity" events
 * through postDeferredEvent. A component's first uses are debounced into one event, and later
 * counts wait until a send interval has passed since the last send. A move to the background
 * flushes every nonzero count at once. Each send resets the count and arms the next interval
 * check, which sends nothing if the count is still zero.
 */
#include "lumora/core/telemetry/user_activity_reporter_worker.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "lumora/model/event_text.hpp"
#include "lumora/model/text_forms.hpp"
#include "lumora/platform/common/system_information.hpp"
#include "lumora/platform/common/telemetry_utils.hpp"
#include "lumora/platform/common/util.hpp"

namespace lumora::search {
namespace {

constexpr uint64_t kEventDeferral = 172800000;

// Longer delays are cut to a century, so that the schedulers can add any
// configured delay to their clock without overflow.
std::chrono::nanoseconds toDelay(uint64_t seconds) {
  // 100 × 365 × 24 × 60 × 60 = 3,153,600,000 seconds.
  constexpr uint64_t kCenturySeconds = 100ULL * 365 * 24 * 60 * 60;
  return std::chrono::seconds(std::min(seconds, kCenturySeconds));
}

// The installation's identifier: the MD5 of the telemetry user id in the
// 8-4-4-4-12 form of a UUID.
std::string makeClientUuid() {
  auto digest = common::util::md5String(common::TelemetryUtils::getUserID());
  // Dashes go in from the back so that earlier positions still index the undashed digest: 32
  // characters become groups of 8-4-4-4-12. A shorter digest skips any position past its end.
  for (size_t position : {20, 16, 12, 8}) {
    if (position < digest.size()) digest.insert(position, 1, '-');
  }
  return digest;
}

std::string platformName() {
  const auto system = common::SystemInformationProvider::getSystemInformation();
  return system ? system->platform : "Unknown";
}

}  // namespace

// Hands lifecycle changes from the monitor's thread to the worker.
class UserActivityReporterWorker::LifecycleObserverProxy final : public common::LifecycleObserver {
 public:
  explicit LifecycleObserverProxy(Self worker) : worker_(std::move(worker)) {}

  void onMonitoringStateChanged(common::LifecycleMonitoringState,
                                const std::optional<std::string>&) override {}
  void onLifecycleStateChanged(common::LifecycleState state) override {
    // The change is posted rather than called, so the worker's state is touched only on its own
    // scheduler.
    worker_.invoke(&UserActivityReporterWorker::onLifecycleStateChanged, state);
  }

 private:
  Self worker_;
};

// With a null client from the caller, the worker takes the process's shared client for this token,
// agent and events URL, on a new sequenced scheduler.
UserActivityReporterWorker::UserActivityReporterWorker(
    Self self, UserActivityReporterOptions options, common::SchedulerHandle scheduler,
    std::shared_ptr<PlatformClient> platformClient)
    : self_(std::move(self)),
      options_(std::move(options)),
      scheduler_(std::move(scheduler)),
      debounce_(toDelay(options_.sendEventsDebounce)),
      interval_(toDelay(options_.sendEventsInterval)),
      clientUuid_(makeClientUuid()),
      platformClient_(platformClient
                          ? std::move(platformClient)
                          : PlatformClient::getOrCreate(
                                options_.accessToken, options_.userAgent, options_.eventsUrl,
                                common::Scheduler::CreateSequenced(
                                    common::Scheduler::DestructionPolicy::Synchronous))),
      platform_(platformName()),
      lifecycleMonitor_(common::LifecycleMonitorFactory::getOrCreate()),
      lifecycleObserver_(std::make_shared<LifecycleObserverProxy>(self_)) {
  lifecycleMonitor_->registerObserver(lifecycleObserver_);
}

UserActivityReporterWorker::~UserActivityReporterWorker() {
  lifecycleMonitor_->unregisterObserver(lifecycleObserver_);
}

void UserActivityReporterWorker::reportActivity(std::string component) {
  if (component.empty()) return;
  auto& report = components_[component];
  // Take three uses in one burst: tasks are armed with the counts 1, 2 and 3. The first two find
  // the count at 3 and do nothing, and the third sends 3.
  const uint64_t previousCount = report.usageCount++;
  if (!report.lastSent) {
    // Every use re-arms the debounce: the first event follows the last use of a burst.
    self_.invokeDelayed(debounce_, &UserActivityReporterWorker::sendComponentActivityDelayed,
                        std::move(component), report.usageCount);
  } else if (previousCount == 0) {
    // The first use after a send arms a check at lastSent plus the interval, and later uses before
    // that check only raise the count. With the default 86400-second interval, a use 90000 seconds
    // after the last send gives a wait of zero.
    const auto due = *report.lastSent + interval_;
    const auto current = now();
    const auto wait = due > current ? due - current : std::chrono::nanoseconds{};
    self_.invokeDelayed(wait, &UserActivityReporterWorker::sendComponentActivity,
                        std::move(component));
  }
}

void UserActivityReporterWorker::sendComponentActivityDelayed(std::string component,
                                                              uint64_t expectedCount) {
  auto found = components_.find(component);
  // A changed count means a newer debounce task is pending, so this task leaves the send to that
  // one.
  if (found != components_.end() && found->second.usageCount == expectedCount) {
    sendActivity(found->first, found->second);
  }
}

void UserActivityReporterWorker::sendComponentActivity(std::string component) {
  auto found = components_.find(component);
  if (found != components_.end()) sendActivity(found->first, found->second);
}

void UserActivityReporterWorker::sendActivity(const std::string& component,
                                              ComponentReport& report) {
  // Ends the periodic chain: a check that finds no uses sends nothing and arms no further check.
  if (report.usageCount == 0) return;
  nlohmann::json event = nlohmann::json::object();
  event["event"] = "search.user_activity";
  event["created"] = getDateTimeISO8601();
  event["clientUuid"] = clientUuid_;
  event["platform"] = platform_;
  event["version"] = 2.0;
  event["component"] = component;
  event["usageCount"] = report.usageCount;
  platformClient_->postDeferredEvent(toEventText(event), kEventDeferral);

  // Taken after posting, so the next check comes one interval from now, and a later use measures
  // its wait from this time.
  report.lastSent = now();
  report.usageCount = 0;
  self_.invokeDelayed(interval_, &UserActivityReporterWorker::sendComponentActivity, component);
}

void UserActivityReporterWorker::onLifecycleStateChanged(common::LifecycleState state) {
  // Only the move to the background triggers a flush. Each component with uses is sent, which
  // resets its count and arms its next check.
  if (state != common::LifecycleState::Background) return;
  for (auto& [component, report] : components_)
    sendActivity(component, report);
}

UserActivityReporterWorker::TimePoint UserActivityReporterWorker::now() const {
  // The scheduler can only be gone while it runs its last due tasks; its
  // clock is then the steady clock.
  if (auto scheduler = scheduler_.lock()) return scheduler->now();
  return std::chrono::steady_clock::now();
}

}  // namespace lumora::search
