// Builds region load options, refusing metadata that JSON cannot hold.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "lumora/platform/common/feature_value.hpp"
#include "lumora/platform/common/tile_region_load_options.hpp"

namespace LumoraSearch {

// Nothing when `metadata` is there and JSON cannot hold it at the top level:
// not a list or map, or holding a number that is not finite.
std::optional<lumora::common::TileRegionLoadOptions> buildTileRegionLoadOptions(
    std::optional<lumora::feature::value> geometry,
    std::optional<std::vector<std::shared_ptr<const lumora::common::TilesetDescriptor>>>
        descriptors,
    std::optional<lumora::feature::value> metadata, bool acceptExpired,
    lumora::common::NetworkRestriction networkRestriction,
    std::optional<int64_t> averageBytesPerSecond);

}  // namespace LumoraSearch
