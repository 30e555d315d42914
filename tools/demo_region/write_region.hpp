// Stores built region contents in a directory tile store, the way the
// offline engine finds them when that store is attached.
#pragma once

#include <filesystem>
#include <string>

#include "lumora/platform/common/bindings/tile_store.hpp"

namespace demoregion {

// Throws std::runtime_error when the store cannot take the region.
void WriteRegion(const std::filesystem::path& storeFolder, const std::string& regionId,
                 lumora::common::bindings::RegionContents contents);

}  // namespace demoregion
