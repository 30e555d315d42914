// A public location provider served to the core through the core's own
// interface; the public layer has no viewport to offer.
#pragma once

#include <memory>

#include "lumora/api/engines/location_provider.hpp"
#include "lumora/model/location_provider.hpp"

namespace LumoraSearch {

class WrapperLocationProvider final : public lumora::search::LocationProvider {
 public:
  // The base class's name hides the public interface's inside this class.
  using PublicProvider = LumoraSearch::LocationProvider;

  explicit WrapperLocationProvider(std::shared_ptr<PublicProvider> locationProvider)
      : locationProvider_(std::move(locationProvider)) {}

  std::optional<lumora::search::Point> getLocation() override {
    const auto location = locationProvider_->currentLocation();
    if (!location) return std::nullopt;
    return toCorePoint(*location);
  }
  std::optional<lumora::search::LonLatBBox> getViewport() override { return std::nullopt; }

  const std::shared_ptr<PublicProvider>& locationProvider() const { return locationProvider_; }

 private:
  std::shared_ptr<PublicProvider> locationProvider_;
};

}  // namespace LumoraSearch
