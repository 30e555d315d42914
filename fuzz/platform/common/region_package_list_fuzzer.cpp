// Fuzzes the tile list of a region package: any bytes either fail with a
// text or give tiles whose names the store's layout reads back to the same
// tile, so no listed name can point outside the package; a failure's text
// is valid UTF-8 without control characters, however hostile the list.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lumora/platform/common/bindings/region_package.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "tests/support/printable_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumora::common::bindings;
  const auto tiles = parseRegionPackageList({reinterpret_cast<const char*>(data), size});
  if (!tiles) {
    if (!lumora::test::isPrintableUtf8(tiles.error())) std::abort();
    return 0;
  }
  for (const auto& tile : *tiles) {
    if (tileFileName(tile.variant, tile.coord) != tile.fileName) std::abort();
    if (tile.fileName.find('/') != std::string_view::npos || tile.fileName == "." ||
        tile.fileName == "..")
      std::abort();
  }
  return 0;
}
