// Which tiles carry boundaries and which addresses, how tiles are named, and
// which boundary tile an address tile takes its places from.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lumora/platform/common/tile_types.hpp"

namespace lumora::search {

// The last boundary tile in tile order: every tile of zoom 0 to 5, and 6/0/0.
inline constexpr common::TileCoord kLastBoundaryTile{6, 0, 0};

inline bool isBoundaryTile(const common::TileCoord& tile) {
  return tile <= kLastBoundaryTile;
}

// Zoom, x and y in decimal joined by "-", e.g. "5-17-9".
std::string toString(const common::TileCoord& tile);

// The names of a tile table's keys, in tile order.
template <typename Table>
std::vector<std::string> stringifyTileCoords(const Table& table) {
  std::vector<std::string> names;
  names.reserve(table.size());
  for (const auto& entry : table)
    names.push_back(toString(entry.first));
  return names;
}

}  // namespace lumora::search

namespace kvist::util {

struct TileCoverage {
  // The entry of the nearest ancestor at zoom 5 down to 1 of an address
  // tile, or the table's end.
  template <typename Value>
  static typename std::map<lumora::common::TileCoord, Value>::iterator FindParentBoundary(
      std::map<lumora::common::TileCoord, Value>& boundaries,
      const lumora::common::TileCoord& tile) {
    if (boundaries.empty()) return boundaries.end();
    for (uint32_t zoom = 5; zoom >= 1; --zoom) {
      if (tile.zoom <= zoom) continue;
      const uint32_t shift = tile.zoom - zoom;
      const lumora::common::TileCoord ancestor{zoom, shift >= 32 ? 0 : tile.x >> shift,
                                               shift >= 32 ? 0 : tile.y >> shift};
      if (auto found = boundaries.find(ancestor); found != boundaries.end()) return found;
    }
    return boundaries.end();
  }
};

}  // namespace kvist::util
