// A map placemark as the library makes it: a coordinate that a map can show,
// with no address or name.
#pragma once

#include "lumora/platform/host/location_coordinate.hpp"

namespace lumora::host {

struct Placemark {
  LocationCoordinate2D coordinate;

  bool operator==(const Placemark&) const = default;
};

}  // namespace lumora::host
