// A small boundary tile: a country holding a region, an unranked county, a
// town with an excluded hole and a district; a second, unnamed region; and
// unranked places that only parent lists name.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "tools/engine_keys/engine_key_rules.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace fixture {

using testsupport::BoundaryPlace;
using testsupport::Polygon;
using testsupport::XY;

enum Place : uint32_t {
  kCountry,
  kRegion,
  kCounty,    // unranked, between region and town
  kTown,      // with a hole
  kDistrict,  // inside the town
  kSouth,     // ranked region without a name
  kWard,      // unranked, the town's kind
  kDistant,   // unranked, a kind above every other
  kPlaceCount
};

inline Polygon Square(double x0, double y0, double x1, double y1, uint8_t kind = 0) {
  return {kind, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

inline testsupport::MetaSpec Meta() {
  return {50, 10, 51, 11, 0.01, 30, 30, {}, "LT"};
}

// Place p of the logical list is stored as id order[p].
inline testsupport::BoundaryTileSpec Tile(const std::array<uint32_t, kPlaceCount>& order,
                                          testsupport::GeoIndexKind kind) {
  std::vector<BoundaryPlace> logical(kPlaceCount);
  logical[kCountry] = {"Landia", testsupport::kNoParent, 1,
                       16,       {10.5, 50.5},           {Square(10.05, 50.05, 10.95, 50.95)}};
  logical[kRegion] = {
      "North Region", kCountry, 2, 8, {10.5, 50.7}, {Square(10.1, 50.5, 10.9, 50.9)}};
  logical[kCounty] = {
      "Hill County", kRegion, 0, 4, {10.5, 50.7}, {Square(10.2, 50.55, 10.8, 50.85)}};
  // The hole comes first: the first polygon holding a point decides.
  logical[kTown] = {"Burgton",
                    kCounty,
                    3,
                    2,
                    {10.6, 50.7},
                    {Square(10.45, 50.65, 10.55, 50.75, 1), Square(10.3, 50.6, 10.7, 50.8)}};
  logical[kDistrict] = {
      "Old Quarter", kTown, 4, 1, {10.37, 50.66}, {Square(10.32, 50.62, 10.42, 50.7)}};
  logical[kSouth] = {std::nullopt, kCountry, 2, 8, {10.5, 50.25}, {Square(10.1, 50.1, 10.9, 50.4)}};
  logical[kWard] = {"Market Ward", kTown, 0, 2, {10.6, 50.7}, {}};
  logical[kDistant] = {"Far Union", testsupport::kNoParent, 0, 32, {10.5, 50.5}, {}};

  std::vector<BoundaryPlace> stored(kPlaceCount);
  for (uint32_t p = 0; p < kPlaceCount; ++p) {
    BoundaryPlace place = logical[p];
    if (place.parent != testsupport::kNoParent) place.parent = order[place.parent];
    stored[order[p]] = place;
  }
  return {Meta(), stored, kind, 4, enginekeys::EnginePlaceNameWords()};
}

inline std::array<uint32_t, kPlaceCount> Identity() {
  return {0, 1, 2, 3, 4, 5, 6, 7};
}

}  // namespace fixture
