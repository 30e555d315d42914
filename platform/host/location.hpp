// One fix of the location service: where, how exactly and when.
#pragma once

#include <string>

#include "lumora/platform/host/date.hpp"
#include "lumora/platform/host/location_coordinate.hpp"

namespace lumora::host {

struct Location {
  LocationCoordinate2D coordinate;
  Date timestamp;
  // Radius of uncertainty in metres; negative when unknown.
  double horizontalAccuracy = 0;

  // Great-circle distance in metres on a sphere of the Earth's mean radius.
  double distanceFrom(const Location& other) const;
  // "<+52.52000000,+13.40500000> +/- 5.00m @ 2026-12-14T09:50:07Z"
  std::string description() const;
};

}  // namespace lumora::host
