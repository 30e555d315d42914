// The flat map of the discover screen: the Web-Mercator plane in map points,
// 2^28 points wide and high, x growing eastwards from the 180th meridian and
// y southwards from the northern edge; and coordinate regions on it.
#pragma once

#include "lumora/api/values/coordinate.hpp"

namespace LumoraSearch {

inline constexpr double kMapWorldSize = 268435456.0;
// The latitude at the plane's northern edge (the southern is its negative).
inline constexpr double kMapMaxLatitude = 85.0511287798066;

struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

struct MapSize {
  double width = 0;
  double height = 0;
  bool operator==(const MapSize&) const = default;
};

struct MapRect {
  MapPoint origin;
  MapSize size;
  bool operator==(const MapRect&) const = default;
};

struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
};

struct CoordinateRegion {
  Coordinate center;
  CoordinateSpan span;
};

// Latitudes beyond the plane's edges land on the edge; longitudes beyond
// ±180 land beyond the plane's sides.
MapPoint mapPointForCoordinate(Coordinate coordinate);
// Points beyond the plane's sides give longitudes beyond ±180.
Coordinate coordinateForMapPoint(MapPoint point);

// The rectangle between the region's edges.
MapRect mapRectForRegion(const CoordinateRegion& region);

}  // namespace LumoraSearch
