#include "lumora/core/telemetry/user_activity_reporter.hpp"

#include <map>
#include <tuple>

#include "lumora/platform/common/cleanup_manager.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {
namespace {

// Tokens and agents byte-wise, no events URL before any, then the numbers.
struct OptionsLess {
  bool operator()(const UserActivityReporterOptions& a,
                  const UserActivityReporterOptions& b) const {
    return std::tie(a.accessToken, a.userAgent, a.eventsUrl, a.sendEventsDebounce,
                    a.sendEventsInterval) < std::tie(b.accessToken, b.userAgent, b.eventsUrl,
                                                     b.sendEventsDebounce, b.sendEventsInterval);
  }
};

// The process-wide reporters by their options; grows by one entry per
// distinct option set.
class ReporterStorage {
 public:
  static ReporterStorage& instance() {
    // Never destroyed: reporters may still be asked for while the process exits.
    static auto* const storage = new ReporterStorage();
    return *storage;
  }

  std::shared_ptr<UserActivityReporter> getOrCreate(UserActivityReporterOptions options) {
    common::MutexLock lock(mutex_);
    auto found = reporters_.find(options);
    if (found == reporters_.end()) {
      if (!cleanupRegistered_) registerCleanup();
      auto reporter = std::make_shared<UserActivityReporter>(
          std::make_unique<UserActivityReporterImpl>(options));
      found = reporters_.emplace(std::move(options), std::move(reporter)).first;
    }
    return found->second;
  }

 private:
  static constexpr uint32_t kCleanupOrder = 100;

  ReporterStorage() {
    common::MutexLock lock(mutex_);
    registerCleanup();
  }

  // The manager forgets a callback once it ran it; reporters made after a
  // clean-up register it again, so that the next clean-up releases them too.
  void registerCleanup() LUMORA_REQUIRES(mutex_) {
    common::CleanupManager::registerCleanupCallback([this] { clear(); }, kCleanupOrder);
    cleanupRegistered_ = true;
  }

  using Reporters =
      std::map<UserActivityReporterOptions, std::shared_ptr<UserActivityReporter>, OptionsLess>;

  // The reporters go outside the lock: each waits for its scheduler to stop.
  void clear() {
    Reporters released;
    {
      common::MutexLock lock(mutex_);
      released.swap(reporters_);
      cleanupRegistered_ = false;
    }
  }

  common::Mutex mutex_;
  Reporters reporters_ LUMORA_GUARDED_BY(mutex_);
  bool cleanupRegistered_ LUMORA_GUARDED_BY(mutex_) = false;
};

}  // namespace

UserActivityReporter::UserActivityReporter(std::unique_ptr<UserActivityReporterImpl> impl)
    : impl_(std::move(impl)) {}

UserActivityReporter::~UserActivityReporter() = default;

std::shared_ptr<UserActivityReporter> UserActivityReporter::getOrCreate(
    UserActivityReporterOptions options) {
  return ReporterStorage::instance().getOrCreate(std::move(options));
}

void UserActivityReporter::reportActivity(std::string component) {
  impl_->reportActivity(std::move(component));
}

}  // namespace lumora::search
