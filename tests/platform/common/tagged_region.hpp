// The two versions of one region that the crash tests replace each other
// with: three tiles from row `firstY` on, each holding its tag and row.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/platform/common/bindings/tile_store.hpp"

namespace lumora::common::bindings {

inline const TileVariant kTaggedVariant{2, "dataset", "v1"};

inline RegionContents taggedRegion(const std::string& tag, uint32_t firstY) {
  RegionContents contents;
  for (uint32_t y = firstY; y < firstY + 3; ++y) {
    contents[kTaggedVariant][TileCoord{6, 1, y}] = TileBytes{tag + " tile " + std::to_string(y)};
  }
  return contents;
}

}  // namespace lumora::common::bindings
