// Writes built region contents as a region package: the tile files named as
// tile stores name them, and their list. A tile store loads the region from
// it (region_package.hpp), as an application loads a downloaded region.
#pragma once

#include <filesystem>

#include "lumora/platform/common/bindings/tile_store.hpp"

namespace demoregion {

// Throws std::runtime_error when a file cannot be written.
void WriteRegionPackage(const std::filesystem::path& packageFolder,
                        const lumora::common::bindings::RegionContents& contents);

}  // namespace demoregion
