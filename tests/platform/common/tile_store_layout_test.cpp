/*
 * Checks the naming rules that turn region ids into folder names and tile variants with
 * coordinates into file names. Every name made must be usable as one path component, must decode
 * back to exactly what made it, and must differ for different inputs. Names the encoders would not
 * produce must be refused by the decoders. The inputs hit path separators, dot names, NUL and high
 * bytes, non-ASCII text and integer extremes.
 */
#include "lumora/platform/common/bindings/tile_store_layout.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumora::common::bindings {
namespace {

using namespace std::string_literals;

// Ids chosen to break a naive mapping: empty, dot names, separators, text that already looks
// escaped or prefixed, control and high bytes, non-ASCII text, and an embedded NUL. The s suffix
// keeps the NUL and what follows it inside the string.
const std::string kOddIds[] = {
    "",         "/",         ".",        "..",        "../..",
    "a/b",      "%2F",       "region_x", "spaced id", "\x01\x7f\xff"s,
    "nul\0in"s, "日本/東京", "ä.ö",      "A-Z_09",
};

TEST(TileStoreLayout, RegionFolderNamesAreSafeAndDecodeBack) {
  std::set<std::string> names;
  for (const auto& id : kOddIds) {
    const std::string name = regionFolderName(id);
    EXPECT_FALSE(name.empty()) << id;
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    // Searching for "/\0"s looks for both the slash and the NUL byte; a plain "/\0" literal would
    // end at the NUL and check only the slash.
    EXPECT_EQ(name.find_first_of("/\0"s), std::string::npos) << name;
    EXPECT_EQ(regionIdFromFolderName(name), id) << name;
    names.insert(name);
  }
  // Equal counts mean no two ids were given the same folder name.
  EXPECT_EQ(names.size(), std::size(kOddIds));
}

TEST(TileStoreLayout, RefusesFolderNamesItDoesNotMake) {
  // Wrong prefix, wrong prefix case, truncated, non-hex and lowercase escapes, and an unescaped
  // dot are all refused, so only names in the encoder's own form decode.
  for (const char* name : {"x", ".staging-abc123", "region_%41", "region_%2f", "region_%2",
                           "region_%", "region_a.b", "region_%ZZ", "Region_a"}) {
    EXPECT_EQ(regionIdFromFolderName(name), std::nullopt) << name;
  }
}

TEST(TileStoreLayout, TileFileNamesDecodeBack) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  // Extreme int32 and uint32 values, dots and separators inside the strings, and a NUL show that
  // the fields stay separable after encoding.
  const std::pair<TileVariant, TileCoord> tiles[] = {
      {{2, "test-dataset", ""}, {6, 0, 0}},
      {{-1, "", ""}, {0, 0, 0}},
      {{std::numeric_limits<int32_t>::min(), "../a.b", "1.0/../x"}, {kMax, kMax, kMax}},
      {{7, "日本", "\0\xff"s}, {14, 8714, 5412}},
  };
  std::set<std::string> names;
  for (const auto& [variant, coord] : tiles) {
    const std::string name = tileFileName(variant, coord);
    EXPECT_EQ(name.find_first_of("/\0"s), std::string::npos) << name;
    const auto decoded = tileFromFileName(name);
    ASSERT_TRUE(decoded) << name;
    EXPECT_EQ(decoded->first, variant) << name;
    EXPECT_EQ(decoded->second, coord) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), std::size(tiles));
  // Pins the plain form: fields joined by dots, variant first, then the coordinates, then ".tile".
  EXPECT_EQ(tileFileName({2, "ds", "v1"}, {6, 10, 20}), "2.ds.v1.6.10.20.tile");
}

TEST(TileStoreLayout, RefusesTileFileNamesItDoesNotMake) {
  // Missing or extra fields, another suffix, leading zeros or signs, a negative or too-large
  // coordinate, an escape, a letter or a space where a number belongs: each is refused.
  for (const char* name :
       {"2.ds.v1.6.10.20", "2.ds.v1.6.10.20.tmp", "2.ds.v1.6.10.tile", "2.ds.v1.6.10.20.1.tile",
        "02.ds.v1.6.10.20.tile", "+2.ds.v1.6.10.20.tile", "-0.ds.v1.6.10.20.tile",
        "2.ds.v1.6.-1.20.tile", "2.ds.v1.6.4294967296.20.tile", "2.d%41.v1.6.10.20.tile",
        "x.ds.v1.6.10.20.tile", "2.ds.v1. 6.10.20.tile"}) {
    EXPECT_EQ(tileFromFileName(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace lumora::common::bindings
