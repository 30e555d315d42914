// A geographic coordinate in degrees and the platform's validity test.
#pragma once

namespace lumora::host {

struct LocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const LocationCoordinate2D&) const = default;
};

// Latitude within [-90, 90] and longitude within [-180, 180]; NaN is invalid.
constexpr bool isValidCoordinate(LocationCoordinate2D coordinate) {
  return coordinate.latitude >= -90 && coordinate.latitude <= 90 && coordinate.longitude >= -180 &&
         coordinate.longitude <= 180;
}

}  // namespace lumora::host
