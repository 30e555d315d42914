// Names of the folders and files a directory-backed tile store keeps: one
// folder per region, one file per tile named by its variant and coordinate.
// Every text is percent-encoded, so no id can name a path outside the root.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumora/platform/common/tile_types.hpp"

namespace lumora::common::bindings {

// Never empty, never "." or "..", never holding "/" or NUL.
std::string regionFolderName(std::string_view regionId);
// The region id of a folder name, or nothing for a name this layout does not make.
std::optional<std::string> regionIdFromFolderName(std::string_view name);

std::string tileFileName(const TileVariant& variant, const TileCoord& coord);
std::optional<std::pair<TileVariant, TileCoord>> tileFromFileName(std::string_view name);

}  // namespace lumora::common::bindings
