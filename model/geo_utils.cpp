/*
 * Implements the shared geographic helpers. distanceOnEarth is a haversine great-circle distance
 * scaled by a fixed Earth diameter. PreciseNearbyDistance computes two per-latitude scale factors
 * once in its constructor and reuses them in every squareDistanceKm call. toPointI maps degrees
 * onto an integer grid through roundToInt32, and getMapZoom derives a zoom level from a box's
 * extents. None of the functions keeps state between calls.
 */
#include "lumora/model/geo_utils.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumora::search {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
constexpr double kEarthDiameterMetres = 12745595.121712;
constexpr double kEccentricitySquared = 0.0066943799901413165;
constexpr double kOneMinusEccentricitySquared = 0.9933056200098587;
constexpr double kKmPerDegreeAtEquator = 111.31949079327356;
constexpr double kLongitudeSteps = 33554432.0;
constexpr double kLatitudeSteps = 16777216.0;
constexpr double kSmallestExtent = 1e-5;

double toRadians(double degrees) {
  return degrees / 180.0 * kPi;
}

}  // namespace

int32_t roundToInt32(double value) {
  if (std::isnan(value)) return 0;
  // Adding ±0.5 and then truncating rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  const double rounded = std::trunc(value + std::copysign(0.5, value));
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  // Clamping while still in double keeps the cast defined, so 3e9 becomes INT32_MAX instead of
  // overflowing.
  return static_cast<int32_t>(std::clamp(rounded, kMin, kMax));
}

double distanceOnEarth(const Point& a, const Point& b) {
  const double aLat = toRadians(a.y);
  const double bLat = toRadians(b.y);
  const double sLat = std::sin((bLat - aLat) * 0.5);
  const double sLon = std::sin((toRadians(b.x) - toRadians(a.x)) * 0.5);
  // h is the haversine of the central angle. Clamping 1 - h at zero keeps the square root defined
  // when rounding pushes h just above 1.
  const double h = std::cos(bLat) * (std::cos(aLat) * sLon * sLon) + sLat * sLat;
  // atan2 of the two roots yields half the central angle, which is why the diameter and not the
  // radius scales it.
  return std::atan2(std::sqrt(h), std::sqrt(std::max(1.0 - h, 0.0))) * kEarthDiameterMetres;
}

PreciseNearbyDistance::PreciseNearbyDistance(double latitude) {
  const double c = std::cos(latitude * kDegreesToRadians);
  // 1 - c² is the squared sine of the latitude. At the equator c is 1, so w is 1 and a degree of
  // longitude gets the full equatorial length.
  const double w = 1.0 / ((1.0 - c * c) * (-kEccentricitySquared) + 1.0);
  const double s = std::sqrt(w) * kKmPerDegreeAtEquator;
  kmPerDegreeLatitude_ = kOneMinusEccentricitySquared * (w * s);
  kmPerDegreeLongitude_ = c * s;
}

double PreciseNearbyDistance::squareDistanceKm(const Point& p, const Point& q) const {
  const double dLat = (p.y - q.y) * kmPerDegreeLatitude_;
  // Within half a turn the remainder is the difference itself, exactly; the
  // library call is kept for the rest.
  const double dx = p.x - q.x;
  const double dLon =
      (std::abs(dx) <= 180.0 ? dx : std::remainder(dx, 360.0)) * kmPerDegreeLongitude_;
  return dLat * dLat + dLon * dLon;
}

PointI toPointI(const Point& point) {
  // Example: longitude 90 maps to 90 / 360 · 2^25 = 8388608.
  return {roundToInt32(point.x / 360.0 * kLongitudeSteps),
          roundToInt32(point.y / 180.0 * kLatitudeSteps)};
}

uint8_t getMapZoom(const LonLatBBox& box) {
  const double w = std::max(kSmallestExtent, box.max.x - box.min.x);
  const double h = std::max(kSmallestExtent, box.max.y - box.min.y);
  const double z = std::log2(std::min(360.0 / w, 180.0 / h));
  // A zero or negative z, as for a box wider than the world, returns 0. A 36-by-18-degree box
  // gives log2(10) ≈ 3.32, which is truncated to 3.
  if (!(z > 0)) return 0;
  return static_cast<uint8_t>(std::min(z, 255.0));
}

}  // namespace lumora::search
