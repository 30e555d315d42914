// Where the user is, as the application tells the engines: the public
// interface and its fixed-point implementation.
#pragma once

#include <optional>

#include "lumora/api/values/coordinate.hpp"

namespace LumoraSearch {

class LocationProvider {
 public:
  virtual ~LocationProvider() = default;
  // None when no location is known.
  virtual std::optional<Coordinate> currentLocation() = 0;
};

class PointLocationProvider final : public LocationProvider {
 public:
  explicit PointLocationProvider(Coordinate coordinate) : coordinate_(coordinate) {}
  const Coordinate& coordinate() const { return coordinate_; }
  std::optional<Coordinate> currentLocation() override { return coordinate_; }

 private:
  Coordinate coordinate_;
};

}  // namespace LumoraSearch
