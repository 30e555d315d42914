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

// The address grid of GridPoints(): a square inside the tile with room
// around it for boxes larger than the grid.
inline constexpr double kGridWest = 10.1, kGridSouth = 50.1, kGridSize = 0.8;

// `count` ranked places named "alpha" without parents, each a square that
// covers the whole of GridPoints().
inline testsupport::BoundaryTileSpec WholeGridBoxes(uint32_t count) {
  testsupport::BoundaryTileSpec spec;
  spec.meta = TileMeta();
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  for (uint32_t i = 0; i < count; ++i) {
    const double margin = 0.01 * (i % 10);
    const double x0 = kGridWest - margin, x1 = kGridWest + kGridSize + margin;
    const double y0 = kGridSouth - margin, y1 = kGridSouth + kGridSize + margin;
    spec.places.push_back({kHostileName,
                           testsupport::kNoParent,
                           10,
                           2,
                           {10.5, 50.5},
                           {{0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}}});
  }
  return spec;
}

// A grid of 100 × 100 cells, one point of "Main Street" in each.
inline testsupport::AddressTileSpec GridPoints() {
  constexpr uint32_t kSide = 100;
  constexpr double kCell = kGridSize / kSide;
  testsupport::AddressTileSpec spec = AddressTile({});
  spec.grid = {kSide, kSide, kGridWest, kGridSouth, kCell, kCell};
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    const XY at{kGridWest + (i % kSide + 0.5) * kCell, kGridSouth + (i / kSide + 0.5) * kCell};
    spec.points.push_back({at, std::nullopt, "Main Street", std::to_string(i + 1), "10115"});
  }
  return spec;
}

}  // namespace enginetest
