/*
 * Converts between coordinates and points on the Web-Mercator map plane, and turns a coordinate
 * region into its map rectangle. Within the plane's latitude range the two point conversions undo
 * each other.
 */
#include "lumora/api/facades/map_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace LumoraSearch {

namespace {

// The number of degrees in one radian.
constexpr double kDegrees = 180 / std::numbers::pi;

}  // namespace

MapPoint mapPointForCoordinate(Coordinate coordinate) {
  // The clamp keeps the sine away from plus or minus 1, where the logarithm below would be
  // infinite.
  const double latitude = std::clamp(coordinate.latitude, -kMapMaxLatitude, kMapMaxLatitude);
  const double sine = std::sin(latitude / kDegrees);
  // At latitude 0 the sine is 0 and the log is 0, so y is 0.5, the plane's middle; longitude 0
  // gives x = 0.5 times the world size.
  const double y = 0.5 - std::log((1 + sine) / (1 - sine)) / (4 * std::numbers::pi);
  return {(coordinate.longitude + 180) / 360 * kMapWorldSize, y * kMapWorldSize};
}

Coordinate coordinateForMapPoint(MapPoint point) {
  // Runs from pi at the northern edge to minus pi at the southern edge; the atan of sinh turns it
  // back into a latitude.
  const double mercatorY = std::numbers::pi * (1 - 2 * point.y / kMapWorldSize);
  return {std::atan(std::sinh(mercatorY)) * kDegrees, point.x / kMapWorldSize * 360 - 180};
}

MapRect mapRectForRegion(const CoordinateRegion& region) {
  const double halfLatitude = region.span.latitudeDelta / 2;
  const double halfLongitude = region.span.longitudeDelta / 2;
  const MapPoint northWest = mapPointForCoordinate(
      {region.center.latitude + halfLatitude, region.center.longitude - halfLongitude});
  const MapPoint southEast = mapPointForCoordinate(
      {region.center.latitude - halfLatitude, region.center.longitude + halfLongitude});
  // The north-west corner has the smaller x and y, so a positive span gives a positive width and
  // height.
  return {northWest, {southEast.x - northWest.x, southEast.y - northWest.y}};
}

}  // namespace LumoraSearch
