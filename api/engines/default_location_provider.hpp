// The device's location through the platform's location manager: the last
// fix it delivered, refreshed when older than the request frequency. The
// provider never asks the user for permission itself.
#pragma once

#include <memory>
#include <optional>

#include "lumora/api/engines/location_provider.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/location.hpp"
#include "lumora/platform/host/location_manager.hpp"

namespace LumoraSearch {

class DefaultLocationProvider final : public LocationProvider {
 public:
  static constexpr double kLocationRequestFrequency = 30;  // seconds

  // Made through these factories so the manager's delegate can point back.
  static std::shared_ptr<DefaultLocationProvider> create(
      std::shared_ptr<lumora::host::LocationManager> locationManager);
  static std::shared_ptr<DefaultLocationProvider> create(
      double distanceFilter = lumora::host::kDistanceFilterNone,
      double desiredAccuracy = lumora::host::location_accuracy::kBest,
      lumora::host::ActivityType activityType = lumora::host::ActivityType::Other);

  std::optional<Coordinate> currentLocation() override;

  const std::shared_ptr<lumora::host::LocationManager>& locationManager() const {
    return locationManager_;
  }

 private:
  class ManagerDelegate;

  explicit DefaultLocationProvider(std::shared_ptr<lumora::host::LocationManager> locationManager);
  void checkAuthorizationAndRequest();
  void requestLocationIfNeeded();
  void cacheLocation(const lumora::host::Location& location);
  void pauseUpdates();
  void resumeUpdates();

  std::shared_ptr<lumora::host::LocationManager> locationManager_;
  std::shared_ptr<ManagerDelegate> delegate_;
  // Written by the manager's thread, read by the core's and the caller's.
  lumora::common::Mutex mutex_;
  std::optional<lumora::host::Location> cachedLocation_ LUMORA_GUARDED_BY(mutex_);
  double desiredAccuracy_ LUMORA_GUARDED_BY(mutex_);
};

}  // namespace LumoraSearch
