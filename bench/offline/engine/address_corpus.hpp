// A generated region for the search benchmarks: streets whose words and types
// follow Zipf frequencies, address points on them and places (districts and
// towns), written by the index writer as a boundary and an address tile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/index_writer/address_tile_writer.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace benchdata {

struct Region {
  testsupport::BoundaryTileSpec boundaries;
  testsupport::AddressTileSpec addresses;
  std::vector<std::string> streetNames;  // distinct
};

// Same seed, same region.
Region MakeRegion(size_t streets, size_t points, size_t places);
// A region of `points` address points, with streets and places in proportion
// (100,000 points: 3,030 streets, 500 places).
Region MakeRegion(size_t points);

// Distinct street-like words, `count` of them, for name-lookup benchmarks.
std::vector<std::string> StreetWords(size_t count);

// What a user types, keystroke by keystroke, in the region: street names with
// house numbers, places, postcodes, and a few typos.
std::vector<std::string> TypingScript(const Region& region);

}  // namespace benchdata
