// A map placemark: a coordinate that a map can show, optionally with the
// postal address of the place.
#pragma once

#include <optional>

#include "platform/host/location_coordinate.hpp"
#include "platform/host/postal_address.hpp"

namespace lumora::host {

struct Placemark {
  LocationCoordinate2D coordinate;
  std::optional<PostalAddress> postalAddress;

  static Placemark fromCoordinate(LocationCoordinate2D coordinate) { return {coordinate, {}}; }
  bool operator==(const Placemark&) const = default;
};

}  // namespace lumora::host
