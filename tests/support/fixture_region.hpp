// A small made-up region for end-to-end tests of the offline engine: a
// boundary tile (country, region, three towns and an unranked district) and
// an address tile under it with a few hundred address points, both written
// by the index writer with the engine's key rules.
#pragma once

#include <string>
#include <vector>

#include "tools/index_writer/address_tile_writer.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace lumora::search::fixture {

// Freedonia (country) holds Westshire (region), which holds the towns
// Springfield, London and Lindau; Old Town is an unranked district of
// Springfield. Longitude 10 to 11, latitude 50 to 51.
testsupport::BoundaryTileSpec RegionBoundaries();

// Streets with numbered houses, every fourth with its own entrance:
// Main Street in Springfield (1 to 80 and 12b, postcode 62701, all in Old
// Town) and in London (1 to 20, 40110); 1st Avenue (1 to 50 and 14-16,
// 40220) and Rue de la Paix (1 to 40, 75002) in London; NE 5th St (1 to 40,
// 88131) and Straße der Einheit (1 to 40, 14482) in Lindau.
const std::vector<testsupport::AddressPoint>& RegionPoints();

// The tiles, each section tagged in `offWord` starting at 4 mod 8.
testsupport::Bytes RegionBoundaryTile(const std::vector<std::string>& offWord = {});
testsupport::Bytes RegionAddressTile(const std::vector<std::string>& offWord = {});

}  // namespace lumora::search::fixture
