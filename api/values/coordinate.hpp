// The platform coordinate as public values hold it, and its crossing to the
// core's point (x = longitude, y = latitude). Its stored form is the
// platform's: [longitude, latitude].
#pragma once

#include <cstddef>

#include "lumora/api/values/hashing.hpp"
#include "lumora/model/geometry.hpp"
#include "lumora/platform/host/location_coordinate.hpp"

namespace LumoraSearch {

using Coordinate = lumora::host::LocationCoordinate2D;

inline lumora::search::Point toCorePoint(Coordinate coordinate) {
  return {coordinate.longitude, coordinate.latitude};
}

inline Coordinate fromCorePoint(lumora::search::Point point) {
  return {point.y, point.x};
}

inline size_t hashCoordinate(Coordinate coordinate) {
  size_t seed = hashDouble(coordinate.latitude);
  hashCombine(seed, hashDouble(coordinate.longitude));
  return seed;
}

}  // namespace LumoraSearch
