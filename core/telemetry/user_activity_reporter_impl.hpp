// Holds a user-activity reporter's worker on a scheduler of the reporter's
// own and forwards each use to it as a message.
#pragma once

#include <memory>
#include <string>

#include "lumora/core/telemetry/user_activity_reporter_worker.hpp"
#include "lumora/platform/common/async_object.hpp"
#include "lumora/platform/common/scheduler.hpp"

namespace lumora::search {

class UserActivityReporterImpl {
 public:
  // The worker is built later, as the first task of a new scheduler.
  explicit UserActivityReporterImpl(UserActivityReporterOptions options);
  // The worker lives on `scheduler` and sends through `platformClient`.
  UserActivityReporterImpl(UserActivityReporterOptions options,
                           std::shared_ptr<common::Scheduler> scheduler,
                           std::shared_ptr<PlatformClient> platformClient);

  void reportActivity(std::string component);

 private:
  // Declared first so that it outlives the worker's holder, which posts the
  // worker's destruction to it.
  std::shared_ptr<common::Scheduler> scheduler_;
  common::AsyncObject<UserActivityReporterWorker> worker_;
};

}  // namespace lumora::search
