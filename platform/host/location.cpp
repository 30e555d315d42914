/*
 * Computes the distance between two fixes with the haversine formula and renders a fix as text,
 * with its timestamp in ISO 8601.
 */
#include "lumora/platform/host/location.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "lumora/platform/host/iso8601.hpp"

namespace lumora::host {

double Location::distanceFrom(const Location& other) const {
  constexpr double kEarthMeanRadius = 6371008.8;
  constexpr double kRadians = std::numbers::pi / 180;
  const double lat1 = coordinate.latitude * kRadians;
  const double lat2 = other.coordinate.latitude * kRadians;
  const double dLat = lat2 - lat1;
  const double dLon = (other.coordinate.longitude - coordinate.longitude) * kRadians;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push h slightly above 1 for near-antipodal points, which would make asin return
  // NaN; clamping caps the result at half the circumference.
  return 2 * kEarthMeanRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

std::string Location::description() const {
  char text[96];
  std::snprintf(text, sizeof text, "<%+.8f,%+.8f> +/- %.2fm @ ", coordinate.latitude,
                coordinate.longitude, horizontalAccuracy);
  // Coordinates print with a sign and eight decimals; the accuracy is printed as is, so it is
  // negative when unknown.
  return text + iso8601::format(timestamp);
}

}  // namespace lumora::host
