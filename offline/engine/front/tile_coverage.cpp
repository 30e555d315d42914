/*
 * Formats a tile coordinate as its zoom, x and y joined by dashes.
 */
#include "lumora/offline/engine/front/tile_coverage.hpp"

namespace lumora::search {

std::string toString(const common::TileCoord& tile) {
  return std::to_string(tile.zoom) + "-" + std::to_string(tile.x) + "-" + std::to_string(tile.y);
}

}  // namespace lumora::search
