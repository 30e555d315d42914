// How important each place of the demo data is, judged from what the data
// holds, since it has no population: how many places around carry its name,
// whether a division it lies in is named after it, and how crowded its
// surroundings are.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/demo_region/cities_package.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace demoregion {

// The stored rank of each place, larger for more important places.
std::vector<uint32_t> PlaceRanks(const std::vector<const CityRecord*>& cities,
                                 const CitiesPackage& package, const testsupport::NameWords& words);

}  // namespace demoregion
