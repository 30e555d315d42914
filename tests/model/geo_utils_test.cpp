/*
 * Checks the geometry helpers: great-circle distance in metres, the scale factors and
 * squared-kilometre distance of PreciseNearbyDistance, rounding of points to the integer grid, and
 * zoom levels for boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "lumora/model/geo_utils.hpp"

namespace lumora::search {
namespace {

TEST(DistanceOnEarth, OneDegreeAndZero) {
  EXPECT_NEAR(distanceOnEarth({0, 0}, {0, 1}), 111226.3, 0.5);
  EXPECT_EQ(distanceOnEarth({13.4, 52.5}, {13.4, 52.5}), 0.0);
  EXPECT_NEAR(distanceOnEarth({13.4, 52.5}, {2.35, 48.85}),
              distanceOnEarth({2.35, 48.85}, {13.4, 52.5}), 1e-6);
}

TEST(PreciseNearbyDistance, ScaleFactorsFollowTheEllipsoid) {
  // At the equator a degree of longitude is longer than one of latitude; at 60° longitude falls to
  // just over half, while latitude grows toward the pole.
  PreciseNearbyDistance equator(0);
  EXPECT_NEAR(equator.kmPerDegreeLatitude(), 110.574, 0.001);
  EXPECT_NEAR(equator.kmPerDegreeLongitude(), 111.319, 0.001);
  PreciseNearbyDistance north(60);
  EXPECT_NEAR(north.kmPerDegreeLatitude(), 111.412, 0.001);
  EXPECT_NEAR(north.kmPerDegreeLongitude(), 55.800, 0.001);
}

TEST(PreciseNearbyDistance, CrossesTheAntimeridian) {
  PreciseNearbyDistance local(10);
  // The points lie 0.2° apart across ±180°, so the longitude difference must wrap instead of
  // spanning 359.8°.
  const double across = local.squareDistanceKm({179.9, 10}, {-179.9, 10});
  EXPECT_NEAR(std::sqrt(across), 0.2 * local.kmPerDegreeLongitude(), 1e-9);
}

TEST(PreciseNearbyDistance, AgreesWithGreatCircleForNearbyPoints) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lat(-70, 70), lon(-180, 180), step(-0.05, 0.05);
  for (int i = 0; i < 1000; ++i) {
    const Point p{lon(random), lat(random)};
    const Point q{p.x + step(random), p.y + step(random)};
    // Scale factors are taken at q's latitude; the planar result must stay within 1% plus 1 m of
    // the great-circle one for steps under 0.05°.
    const double approx = std::sqrt(PreciseNearbyDistance(q.y).squareDistanceKm(p, q)) * 1000;
    EXPECT_NEAR(approx, distanceOnEarth(p, q), 0.01 * distanceOnEarth(p, q) + 1) << i;
  }
}

TEST(ToPointI, RoundsHalfAwayFromZeroAndSaturates) {
  // One grid unit in degrees, 360 / 2^25, so 180° maps to 2^24 = 16777216 and 90° to 2^23.
  const double step = 360.0 / 33554432.0;
  const std::vector<std::pair<Point, PointI>> cases = {
      {{180, 90}, {16777216, 8388608}},
      {{-0.5 * step, 0}, {-1, 0}},
      {{-0.49 * step, 0}, {0, 0}},
      {{0.5 * step, 0}, {1, 0}},
      {{1e300, -1e300}, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}},
      {{std::nan(""), 0}, {0, 0}},
  };
  for (const auto& [point, expected] : cases)
    EXPECT_EQ(toPointI(point), expected) << point.x;
}

TEST(GetMapZoom, FromWorldToDegenerate) {
  const std::vector<std::pair<LonLatBBox, int>> cases = {
      {{{-180, -90}, {180, 90}}, 0},    {{{0, 0}, {1, 1}}, 7},
      {{{5, 5}, {5, 5}}, 24},           {{{-360, -180}, {360, 180}}, 0},
      {{{0, 0}, {std::nan(""), 1}}, 7},  // a width that is not a number counts as the smallest
  };
  for (const auto& [box, zoom] : cases)
    EXPECT_EQ(getMapZoom(box), zoom);
}

}  // namespace
}  // namespace lumora::search
