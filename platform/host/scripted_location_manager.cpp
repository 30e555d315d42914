/*
 * Implements a scripted location manager whose settings and authorisation live behind one mutex,
 * while every delegate callback runs with that lock released. Getters and setters copy fields
 * under the lock. Script methods get the delegate through delegate(), which locks only long enough
 * to turn the weak pointer into a shared one, and then call it unlocked. A delegate that calls
 * back into the manager therefore never meets the lock held.
 */
#include "lumora/platform/host/scripted_location_manager.hpp"

#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {

// The shared manager starts as NotDetermined.
std::shared_ptr<LocationManager> LocationManager::create() {
  return std::make_shared<ScriptedLocationManager>();
}

AuthorizationStatus ScriptedLocationManager::authorizationStatus() const {
  common::MutexLock lock(mutex_);
  return status_;
}

AuthorizationStatus ScriptedLocationManager::processAuthorizationStatus() const {
  common::MutexLock lock(mutex_);
  return processStatus_;
}

double ScriptedLocationManager::desiredAccuracy() const {
  common::MutexLock lock(mutex_);
  return desiredAccuracy_;
}

void ScriptedLocationManager::setDesiredAccuracy(double metres) {
  common::MutexLock lock(mutex_);
  desiredAccuracy_ = metres;
}

double ScriptedLocationManager::distanceFilter() const {
  common::MutexLock lock(mutex_);
  return distanceFilter_;
}

void ScriptedLocationManager::setDistanceFilter(double metres) {
  common::MutexLock lock(mutex_);
  distanceFilter_ = metres;
}

ActivityType ScriptedLocationManager::activityType() const {
  common::MutexLock lock(mutex_);
  return activityType_;
}

void ScriptedLocationManager::setActivityType(ActivityType type) {
  common::MutexLock lock(mutex_);
  activityType_ = type;
}

void ScriptedLocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
  common::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

void ScriptedLocationManager::requestLocation() {
  bool denied;
  {
    // The count and the denial decision are taken under the lock, and the failure is delivered
    // after it is released, since deliverFailure locks again through delegate().
    common::MutexLock lock(mutex_);
    ++requests_;
    // Only the process-wide status decides, so after setProcessAuthorization(Denied) requests fail
    // even while authorizationStatus() still reports the earlier value.
    denied = processStatus_ == AuthorizationStatus::Denied ||
             processStatus_ == AuthorizationStatus::Restricted;
  }
  // An allowed request is only counted; locations arrive only when the script calls
  // deliverLocations.
  if (denied) deliverFailure(deniedError());
}

void ScriptedLocationManager::changeAuthorization(AuthorizationStatus status) {
  {
    common::MutexLock lock(mutex_);
    status_ = status;
    processStatus_ = status;
  }
  // The lock is released first, so the delegate can read either status from inside the callback
  // and see the new value.
  if (auto target = delegate()) target->didChangeAuthorization(*this);
}

void ScriptedLocationManager::setProcessAuthorization(AuthorizationStatus status) {
  common::MutexLock lock(mutex_);
  // No delegate is told of this change.
  processStatus_ = status;
}

void ScriptedLocationManager::deliverLocations(const std::vector<Location>& locations) {
  // With no delegate, or one whose owners are gone, the locations are dropped.
  if (auto target = delegate()) target->didUpdateLocations(*this, locations);
}

void ScriptedLocationManager::deliverFailure(const PlatformError& error) {
  if (auto target = delegate()) target->didFail(*this, error);
}

void ScriptedLocationManager::pauseUpdates() {
  if (auto target = delegate()) target->didPauseLocationUpdates(*this);
}

void ScriptedLocationManager::resumeUpdates() {
  if (auto target = delegate()) target->didResumeLocationUpdates(*this);
}

size_t ScriptedLocationManager::locationRequestCount() const {
  common::MutexLock lock(mutex_);
  return requests_;
}

PlatformError ScriptedLocationManager::deniedError() {
  // Code 1 in that domain, with the platform's own wording of the message.
  return {"kCLErrorDomain",
          1,
          {{PlatformError::kLocalizedDescriptionKey,
            "The operation couldn\u2019t be completed. "
            "(kCLErrorDomain error 1.)"}}};
}

std::shared_ptr<LocationManagerDelegate> ScriptedLocationManager::delegate() const {
  common::MutexLock lock(mutex_);
  // Null once the delegate's owners have released it; the returned pointer keeps it alive for the
  // duration of the call.
  return delegate_.lock();
}

}  // namespace lumora::host
