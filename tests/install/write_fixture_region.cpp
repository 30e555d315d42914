// Writes the fixture region as a region package into the folder named on the
// command line, for the application that the install test builds.
#include <cstdio>
#include <string>

#include "tests/api/engines/region_package.hpp"
#include "tests/support/fixture_region.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fixture_region <folder>\n");
    return 2;
  }
  const auto text = [](const testsupport::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  LumoraSearch::test::RegionPackage package;
  package.add({5, 0, 0}, text(lumora::search::fixture::RegionBoundaryTile()));
  package.add({6, 0, 1}, text(lumora::search::fixture::RegionAddressTile()));
  package.writeTo(argv[1]);
  return 0;
}
