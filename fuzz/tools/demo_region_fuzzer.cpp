// Any bytes as the places and division names of a cities package, then built
// into a demo region: the parser leaves out what it cannot use and the
// builder writes tiles for whatever places remain.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tools/demo_region/cities_package.hpp"
#include "tools/demo_region/region_builder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  demoregion::CitiesPackage package;
  try {
    demoregion::AddDivisionNames(json, package);
    demoregion::AddCities(json, package);
  } catch (const std::runtime_error&) {
    return 0;
  }
  demoregion::DemoRegionOptions options;
  for (const auto& city : package.cities) {
    options.countries.insert(city.country);
    if (options.addressCities.empty()) options.addressCities.push_back(city.name);
  }
  demoregion::DemoRegionSummary summary;
  demoregion::BuildDemoRegion(package, options, summary, [](const auto&, size_t, size_t) {});
  return 0;
}
