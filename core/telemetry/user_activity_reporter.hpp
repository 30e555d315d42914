// core/telemetry: the user-activity reporter, online telemetry and feedback events.
//
// Counts how often each component of the library is used and reports it to
// the telemetry service. One reporter per option set serves the whole
// process; it may be used from any thread.
#pragma once

#include <memory>
#include <string>

#include "lumora/core/telemetry/user_activity_reporter_impl.hpp"
#include "lumora/core/telemetry/user_activity_reporter_options.hpp"

namespace lumora::search {

class UserActivityReporter {
 public:
  explicit UserActivityReporter(std::unique_ptr<UserActivityReporterImpl> impl);
  virtual ~UserActivityReporter();

  // The process's reporter for these options, made on first demand. The
  // common library's clean-up releases the process's hold on them.
  static std::shared_ptr<UserActivityReporter> getOrCreate(UserActivityReporterOptions options);

  // Counts one use of `component`; an empty name is ignored.
  void reportActivity(std::string component);

 private:
  std::unique_ptr<UserActivityReporterImpl> impl_;
};

}  // namespace lumora::search
