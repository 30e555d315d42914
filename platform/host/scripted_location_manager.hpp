// A location manager driven by a script instead of a device: the test or
// host sets the authorisation, counts location requests and delivers
// locations, failures, pauses and resumes to the delegate on its own thread.
#pragma once

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/location_manager.hpp"

namespace lumora::host {

class ScriptedLocationManager final : public LocationManager {
 public:
  explicit ScriptedLocationManager(AuthorizationStatus status = AuthorizationStatus::NotDetermined)
      : status_(status), processStatus_(status) {}

  AuthorizationStatus authorizationStatus() const override;
  AuthorizationStatus processAuthorizationStatus() const override;
  double desiredAccuracy() const override;
  void setDesiredAccuracy(double metres) override;
  double distanceFilter() const override;
  void setDistanceFilter(double metres) override;
  ActivityType activityType() const override;
  void setActivityType(ActivityType type) override;
  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override;
  // Counted; fails at once with deniedError() while access is denied.
  void requestLocation() override;

  // Script: the new status applies to both views, then the delegate hears.
  void changeAuthorization(AuthorizationStatus status);
  // Only the process-wide view (as after a change in the system settings
  // that this manager's cached status has not seen yet).
  void setProcessAuthorization(AuthorizationStatus status);
  void deliverLocations(const std::vector<Location>& locations);
  void deliverFailure(const PlatformError& error);
  void pauseUpdates();
  void resumeUpdates();
  size_t locationRequestCount() const;

  // What a request meets while access is denied or restricted: the
  // platform's denied error (kCLErrorDenied) goes to the delegate.
  static PlatformError deniedError();

 private:
  std::shared_ptr<LocationManagerDelegate> delegate() const;

  mutable common::Mutex mutex_;
  AuthorizationStatus status_ LUMORA_GUARDED_BY(mutex_);
  AuthorizationStatus processStatus_ LUMORA_GUARDED_BY(mutex_);
  double desiredAccuracy_ LUMORA_GUARDED_BY(mutex_) = location_accuracy::kBest;
  double distanceFilter_ LUMORA_GUARDED_BY(mutex_) = kDistanceFilterNone;
  ActivityType activityType_ LUMORA_GUARDED_BY(mutex_) = ActivityType::Other;
  std::weak_ptr<LocationManagerDelegate> delegate_ LUMORA_GUARDED_BY(mutex_);
  size_t requests_ LUMORA_GUARDED_BY(mutex_) = 0;
};

}  // namespace lumora::host
