// Generated street addresses around a city: streets with names in the
// country's style crossing near its centre, house numbers along them, odd on
// one side and even on the other. Not real data: the demo says so.
#pragma once

#include <vector>

#include "tools/demo_region/cities_package.hpp"
#include "tools/index_writer/address_tile_writer.hpp"

namespace demoregion {

// The same city always gets the same addresses.
std::vector<testsupport::AddressPoint> GenerateAddresses(const CityRecord& city);

// Half the side of the square the addresses of a city lie in, in degrees of latitude.
inline constexpr double kAddressSpread = 0.03;

}  // namespace demoregion
