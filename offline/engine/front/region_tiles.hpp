// The tiles of one region as the offline engine indexes them: per tile
// variant, the loaded data of each tile.
#pragma once

#include <map>

#include "lumora/platform/common/tile_data.hpp"
#include "lumora/platform/common/tile_types.hpp"

namespace lumora::search {

using VariantTiles = std::map<common::TileCoord, common::SharedTileData>;
using RegionTiles = std::map<common::TileVariant, VariantTiles>;

// The tile variant kind that holds offline search data.
inline constexpr int32_t kSearchTileKind = 2;

}  // namespace lumora::search
