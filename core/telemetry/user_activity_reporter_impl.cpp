/*
 * Wraps the worker in an AsyncObject, so each reportActivity, from any thread, becomes a message
 * run on the worker's scheduler.
 */
#include "lumora/core/telemetry/user_activity_reporter_impl.hpp"

namespace lumora::search {

// A null platform client lets the worker fetch a shared one for its options.
UserActivityReporterImpl::UserActivityReporterImpl(UserActivityReporterOptions options)
    : UserActivityReporterImpl(
          std::move(options),
          common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous),
          nullptr) {}

// One scheduler serves twice: it hosts the worker and also drives the worker's timers and clock.
UserActivityReporterImpl::UserActivityReporterImpl(UserActivityReporterOptions options,
                                                   std::shared_ptr<common::Scheduler> scheduler,
                                                   std::shared_ptr<PlatformClient> platformClient)
    : scheduler_(std::move(scheduler)),
      worker_(common::SchedulerHandle(scheduler_), std::move(options),
              common::SchedulerHandle(scheduler_), std::move(platformClient)) {}

void UserActivityReporterImpl::reportActivity(std::string component) {
  worker_.invoke(&UserActivityReporterWorker::reportActivity, std::move(component));
}

}  // namespace lumora::search
