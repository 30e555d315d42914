// A generated region for the search benchmarks: about 3,000 streets whose
// words and types follow Zipf frequencies, 100,000 address points on them and
// 500 places, written by the index writer as a boundary and an address tile.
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
Region MakeRegion(size_t streets = 3000, size_t points = 100000, size_t places = 500);

// Distinct street-like words, `count` of them, for name-lookup benchmarks.
std::vector<std::string> StreetWords(size_t count);

// What a user types, keystroke by keystroke, in the region: street names with
// house numbers, places, postcodes, and a few typos.
std::vector<std::string> TypingScript(const Region& region);

}  // namespace benchdata
