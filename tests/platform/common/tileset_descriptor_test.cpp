/*
 * Checks that TilesetDescriptor::create keeps a valid map of tile variants to zoom levels exactly
 * as given. It also checks that the map is refused when it is empty, when a variant has no zoom
 * level, or when a level is above the deepest one, each with its own error text.
 */
#include "lumora/platform/common/tileset_descriptor.hpp"

#include <gtest/gtest.h>

namespace lumora::common {
namespace {

// Both tests use this variant; its fields show up in the expected errors as tileset 2 of dataset
// "test-dataset".
const TileVariant kSearch{2, "test-dataset", ""};

TEST(TilesetDescriptor, KeepsTheZoomLevelsOfEachVariant) {
  const std::map<TileVariant, TilesetDescriptor::ZoomLevels> tilesets{
      {kSearch, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {TileVariant{2, "places", "v2"}, {0, TilesetDescriptor::kMaxZoom}},
  };
  const auto descriptor = TilesetDescriptor::create(tilesets);
  ASSERT_TRUE(descriptor) << descriptor.error();
  // A successful result must also hold a descriptor rather than null before tilesets() is called
  // on it.
  ASSERT_NE(*descriptor, nullptr);
  EXPECT_EQ((*descriptor)->tilesets(), tilesets);
}

TEST(TilesetDescriptor, RefusesWhatNamesNoTiles) {
  const struct {
    const char* name;
    std::map<TileVariant, TilesetDescriptor::ZoomLevels> tilesets;
    const char* error;
  } cases[] = {
      {"no variant", {}, "A tileset descriptor needs a tileset"},
      {"no zoom level",
       {{kSearch, {}}},
       "Tileset 2 of dataset \"test-dataset\" version \"\" has no zoom level"},
      {"zoom above the deepest",
       {{kSearch, {3, 23}}},
       "Tileset 2 of dataset \"test-dataset\" version \"\" asks for zoom level 23, above 22"},
  };
  // Each case must fail with exactly its error text; the case name tags any assertion that fails.
  for (const auto& c : cases) {
    const auto descriptor = TilesetDescriptor::create(c.tilesets);
    ASSERT_FALSE(descriptor) << c.name;
    EXPECT_EQ(descriptor.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace lumora::common
