// The location service as the library's location providers drive it: an
// authorisation status, accuracy settings, one-shot location requests, and
// a delegate that hears of locations, failures, authorisation changes and
// pauses. Real devices are out of reach here; see ScriptedLocationManager.
#pragma once

#include <memory>
#include <vector>

#include "lumora/platform/host/location.hpp"
#include "lumora/platform/host/platform_error.hpp"

namespace lumora::host {

enum class AuthorizationStatus {
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  AuthorizedAlways = 3,
  AuthorizedWhenInUse = 4,
};

enum class ActivityType { Other = 1, AutomotiveNavigation, Fitness, OtherNavigation, Airborne };

// Desired accuracies in metres, with the platform's special values.
namespace location_accuracy {
inline constexpr double kBestForNavigation = -2;
inline constexpr double kBest = -1;
inline constexpr double kNearestTenMeters = 10;
inline constexpr double kHundredMeters = 100;
inline constexpr double kKilometer = 1000;
inline constexpr double kThreeKilometers = 3000;
}  // namespace location_accuracy

// Any distance counts as movement.
inline constexpr double kDistanceFilterNone = -1;

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void didUpdateLocations(LocationManager& manager,
                                  const std::vector<Location>& locations) = 0;
  virtual void didFail(LocationManager& manager, const PlatformError& error) = 0;
  virtual void didChangeAuthorization(LocationManager& manager) = 0;
  virtual void didPauseLocationUpdates(LocationManager& manager) = 0;
  virtual void didResumeLocationUpdates(LocationManager& manager) = 0;
};

class LocationManager {
 public:
  virtual ~LocationManager() = default;

  // This manager's view of the authorisation, and the process-wide one.
  virtual AuthorizationStatus authorizationStatus() const = 0;
  virtual AuthorizationStatus processAuthorizationStatus() const = 0;

  virtual double desiredAccuracy() const = 0;
  virtual void setDesiredAccuracy(double metres) = 0;
  virtual double distanceFilter() const = 0;
  virtual void setDistanceFilter(double metres) = 0;
  virtual ActivityType activityType() const = 0;
  virtual void setActivityType(ActivityType type) = 0;

  // Held weakly: the delegate's owner keeps it alive.
  virtual void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) = 0;
  // Asks for one location; the answer, if any, reaches the delegate later.
  virtual void requestLocation() = 0;

  // A manager for this host: scripted, not determined, delivering nothing.
  static std::shared_ptr<LocationManager> create();
};

}  // namespace lumora::host
