// Distances between coordinates, their integer grid points and the zoom
// level of a viewport: shared by the online core, result assembly, user
// records and the offline engine, so the constants are fixed.
#pragma once

#include <cstdint>

#include "lumora/model/geometry.hpp"

namespace lumora::search {

struct PointI {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PointI&) const = default;
};

// Metres along the great circle of a sphere, by the haversine formula.
double distanceOnEarth(const Point& a, const Point& b);

// A flat approximation on the WGS84 ellipsoid around one latitude, for
// nearby points.
class PreciseNearbyDistance {
 public:
  explicit PreciseNearbyDistance(double latitude);
  // Square kilometres; longitudes are compared across the antimeridian.
  double squareDistanceKm(const Point& p, const Point& q) const;

  double kmPerDegreeLatitude() const { return kmPerDegreeLatitude_; }
  double kmPerDegreeLongitude() const { return kmPerDegreeLongitude_; }

 private:
  double kmPerDegreeLatitude_;
  double kmPerDegreeLongitude_;
};

// Rounds half away from zero; values beyond the int32 range saturate and
// not-a-number gives 0.
int32_t roundToInt32(double value);

// 2^25 steps per 360 degrees of longitude and 2^24 per 180 of latitude,
// each rounded by roundToInt32.
PointI toPointI(const Point& point);

// log2 of how many times the viewport fits the world, truncated; 0 for
// viewports larger than the world. An extent that is not a number counts as
// the smallest.
uint8_t getMapZoom(const LonLatBBox& box);

}  // namespace lumora::search
