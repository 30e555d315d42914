// The web-mercator tile grid the offline front files tiles by: the tile of a
// point at a zoom, and the longitude/latitude box a tile covers.
#pragma once

#include <cmath>
#include <cstdint>

#include "lumora/platform/common/tile_types.hpp"
#include "tools/index_writer/geo_writer.hpp"

namespace demoregion {

inline lumora::common::TileCoord TileOf(double lon, double lat, uint32_t zoom) {
  const double n = std::ldexp(1.0, static_cast<int>(zoom));
  const double y = (1 - std::asinh(std::tan(lat * M_PI / 180)) / M_PI) / 2 * n;
  auto clamp = [n](double v) { return static_cast<uint32_t>(std::fmin(std::fmax(v, 0), n - 1)); };
  return {zoom, clamp(std::floor((lon + 180) / 360 * n)), clamp(std::floor(y))};
}

// minX/maxX are longitudes, minY/maxY latitudes.
inline testsupport::Box TileBox(const lumora::common::TileCoord& tile) {
  const double n = std::ldexp(1.0, static_cast<int>(tile.zoom));
  auto lat = [n](double y) { return std::atan(std::sinh(M_PI * (1 - 2 * y / n))) * 180 / M_PI; };
  return {tile.x / n * 360 - 180, lat(tile.y + 1.0), (tile.x + 1.0) / n * 360 - 180, lat(tile.y)};
}

}  // namespace demoregion
