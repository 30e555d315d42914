/*
 * Caches the device's last location fix from a platform location manager and answers
 * currentLocation from that cache. It asks the manager for a new fix when the cache is empty or
 * older than kLocationRequestFrequency seconds. A private delegate, owned by the provider and
 * registered with the manager, routes the manager's callbacks back: new fixes fill the cache, an
 * authorization change may trigger a request, and pause and resume lower and then restore the
 * desired accuracy. The cache and the saved accuracy sit behind one mutex because the manager's
 * thread writes them while other threads read them. Instances come only from create, which
 * attaches the delegate before the first request.
 */
#include "lumora/api/engines/default_location_provider.hpp"

#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace LumoraSearch {

namespace host = lumora::host;

namespace {

// Only the two granted states count; NotDetermined, Denied and any other status mean no fix is
// requested.
bool isAuthorized(host::AuthorizationStatus status) {
  return status == host::AuthorizationStatus::AuthorizedAlways ||
         status == host::AuthorizationStatus::AuthorizedWhenInUse;
}

}  // namespace

// Holds the provider weakly: the provider owns it.
class DefaultLocationProvider::ManagerDelegate final : public host::LocationManagerDelegate {
 public:
  explicit ManagerDelegate(std::weak_ptr<DefaultLocationProvider> provider)
      : provider_(std::move(provider)) {}

  void didUpdateLocations(host::LocationManager&,
                          const std::vector<host::Location>& locations) override {
    // If the provider has already been destroyed, lock yields null and the callback does nothing.
    const auto provider = provider_.lock();
    if (!provider || locations.empty()) return;
    // Only the last element is cached, so of several fixes delivered in one call the earlier ones
    // are dropped.
    provider->cacheLocation(locations.back());
    Logger::questra().info("New location retrieved: " + locations.back().description());
  }
  void didFail(host::LocationManager&, const host::PlatformError& error) override {
    // A failure is only logged; the cache keeps its previous fix, so currentLocation goes on
    // returning it.
    Logger::questra().error("LocationManager failed with error: " + error.description());
  }
  void didChangeAuthorization(host::LocationManager&) override {
    // A permission change re-checks authorization and cache age rather than always requesting a
    // fix.
    if (const auto provider = provider_.lock()) provider->requestLocationIfNeeded();
  }
  void didPauseLocationUpdates(host::LocationManager&) override {
    if (const auto provider = provider_.lock()) provider->pauseUpdates();
  }
  void didResumeLocationUpdates(host::LocationManager&) override {
    if (const auto provider = provider_.lock()) provider->resumeUpdates();
  }

 private:
  // A callback racing the provider's destruction finds it gone.
  std::weak_ptr<DefaultLocationProvider> provider_;
};

// Construction is private so that the provider is owned by a shared_ptr before the delegate takes
// a weak pointer to it.
std::shared_ptr<DefaultLocationProvider> DefaultLocationProvider::create(
    std::shared_ptr<host::LocationManager> locationManager) {
  std::shared_ptr<DefaultLocationProvider> provider(
      new DefaultLocationProvider(std::move(locationManager)));
  // The provider holds the delegate strongly and the delegate holds the provider weakly, so the
  // two form no ownership cycle.
  provider->delegate_ = std::make_shared<ManagerDelegate>(provider);
  provider->locationManager_->setDelegate(provider->delegate_);
  // The first request comes only after the delegate is registered, so the fix it produces has
  // somewhere to go.
  provider->checkAuthorizationAndRequest();
  return provider;
}

std::shared_ptr<DefaultLocationProvider> DefaultLocationProvider::create(
    double distanceFilter, double desiredAccuracy, host::ActivityType activityType) {
  auto manager = host::LocationManager::create();
  manager->setDistanceFilter(distanceFilter);
  manager->setDesiredAccuracy(desiredAccuracy);
  manager->setActivityType(activityType);
  // The configured manager goes through the other factory, so both paths wire the delegate the
  // same way.
  return create(std::move(manager));
}

// This relies on locationManager_ being declared before desiredAccuracy_, so it is already set
// when read; a resume before any pause restores this starting accuracy.
DefaultLocationProvider::DefaultLocationProvider(std::shared_ptr<host::LocationManager> manager)
    : locationManager_(std::move(manager)), desiredAccuracy_(locationManager_->desiredAccuracy()) {}

void DefaultLocationProvider::checkAuthorizationAndRequest() {
  // Denied returns here without clearing the cache or requesting anything.
  if (locationManager_->authorizationStatus() == host::AuthorizationStatus::Denied) {
    Logger::questra().info("CLLocationManager.locationServicesEnabled == false");
    return;
  }
  {
    lumora::common::MutexLock lock(mutex_);
    // Clearing the cache makes currentLocation return none until a new fix arrives, and makes
    // requestLocationIfNeeded see the cache as stale.
    cachedLocation_.reset();
  }
  const auto status = locationManager_->processAuthorizationStatus();
  if (isAuthorized(status)) {
    locationManager_->requestLocation();
  } else if (status != host::AuthorizationStatus::NotDetermined) {
    Logger::questra().warning(
        "DefaultLocationProvider have no permission for location. Please, request Location "
        "Permission to improve search quality");
  }
}

void DefaultLocationProvider::requestLocationIfNeeded() {
  if (!isAuthorized(locationManager_->processAuthorizationStatus())) return;
  bool stale;
  {
    lumora::common::MutexLock lock(mutex_);
    // The comparison is strict: a fix stamped at 100 s is still fresh at 130 s and stale at 131 s.
    stale = !cachedLocation_ ||
            cachedLocation_->timestamp.secondsSinceReference() + kLocationRequestFrequency <
                host::Date::now().secondsSinceReference();
  }
  // The manager is called after the lock is released, so a delegate callback that takes the same
  // mutex cannot block on it.
  if (stale) locationManager_->requestLocation();
}

std::optional<Coordinate> DefaultLocationProvider::currentLocation() {
  // The cached coordinate is returned at once, even if stale; a refresh requested here shows only
  // in later calls, once the manager delivers it.
  requestLocationIfNeeded();
  lumora::common::MutexLock lock(mutex_);
  if (!cachedLocation_) return std::nullopt;
  return cachedLocation_->coordinate;
}

void DefaultLocationProvider::cacheLocation(const host::Location& location) {
  lumora::common::MutexLock lock(mutex_);
  cachedLocation_ = location;
}

void DefaultLocationProvider::pauseUpdates() {
  {
    lumora::common::MutexLock lock(mutex_);
    // Saves the accuracy in effect before lowering it, so resumeUpdates can put it back.
    desiredAccuracy_ = locationManager_->desiredAccuracy();
  }
  locationManager_->setDesiredAccuracy(host::location_accuracy::kThreeKilometers);
}

void DefaultLocationProvider::resumeUpdates() {
  double accuracy;
  {
    lumora::common::MutexLock lock(mutex_);
    // The value is copied under the lock and applied to the manager outside it.
    accuracy = desiredAccuracy_;
  }
  locationManager_->setDesiredAccuracy(accuracy);
}

}  // namespace LumoraSearch
