// Tiles that a damaged or hostile download could hold, written by the index
// writer: boundary tiles whose places form one long parent chain or whose
// boxes all cover a whole address grid, and that grid's address tile.
#pragma once

#include <cstdint>
#include <string>

#include "tests/offline/engine/support/address_tiles.hpp"

namespace enginetest {

// The name every hostile place has.
inline constexpr const char* kHostileName = "alpha";

// `count` places named "alpha", place i's parent place i - 1; only place 0
// is ranked and has a polygon, over the whole tile.
inline testsupport::BoundaryTileSpec ParentChain(uint32_t count) {
  testsupport::BoundaryTileSpec spec;
  spec.meta = TileMeta();
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  for (uint32_t i = 0; i < count; ++i) {
    const double x = 10.005 + 0.01 * (i % 100);
    const double y = 50.005 + 0.01 * (i / 100 % 100);
    spec.places.push_back({kHostileName,
                           i == 0 ? testsupport::kNoParent : i - 1,
                           i == 0 ? 5u : 0u,
                           1,
                           testsupport::XY{x, y},
                           {}});
  }
  spec.places[0].polygons = {{0, {{10.0, 50.0}, {11.0, 50.0}, {11.0, 51.0}, {10.0, 51.0}}}};
  return spec;
}

// `count` ranked places named "alpha" without parents, each a square that
// covers the whole of GridPoints().
inline testsupport::BoundaryTileSpec WholeGridBoxes(uint32_t count) {
  testsupport::BoundaryTileSpec spec;
  spec.meta = TileMeta();
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  for (uint32_t i = 0; i < count; ++i) {
    const double d = 1e-4 * (i % 10);
    spec.places.push_back({kHostileName,
                           testsupport::kNoParent,
                           10,
                           2,
                           {10.5, 50.5},
                           {{0,
                             {{10.0 - d, 50.0 - d},
                              {11.0 + d, 50.0 - d},
                              {11.0 + d, 51.0 + d},
                              {10.0 - d, 51.0 + d}}}}});
  }
  return spec;
}

// A grid of 100 × 100 cells over the tile, one point of "Main Street" in each.
inline testsupport::AddressTileSpec GridPoints() {
  constexpr uint32_t kSide = 100;
  testsupport::AddressTileSpec spec = AddressTile({});
  spec.grid = {kSide, kSide, 10.0, 50.0, 1.0 / kSide, 1.0 / kSide};
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    const XY at{10.0 + (i % kSide + 0.5) / kSide, 50.0 + (i / kSide + 0.5) / kSide};
    spec.points.push_back({at, std::nullopt, "Main Street", std::to_string(i + 1), "10115"});
  }
  return spec;
}

}  // namespace enginetest
