/*
 * Tests AdmBoundariesContext over boundary tiles that the fixture builds and writes to a temporary
 * file. The cases cover point lookup of the deepest ranked place under both geo-index kinds and
 * several stored-id orders, parent walks and parent lists, per-place records, the empty answers
 * for object types the tile does not hold, and the region cache's eviction. Each test opens its
 * tile through OpenTile, which keeps the file open for as long as the context reads it.
 */
#include "lumora/offline/engine/context/adm_boundaries_context.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/offline/engine/context/boundary_fixture.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using fixture::Place;
using search::AdmBoundariesContext;
using search::kNoId;
using search::Type;
using testsupport::GeoIndexKind;
using testsupport::TempFile;
using Order = std::array<uint32_t, fixture::kPlaceCount>;

struct OpenTile {
  // Members are built in declaration order, so the file exists and its descriptor is valid before
  // the context opens it.
  explicit OpenTile(const testsupport::Bytes& bytes) : file(bytes), context(file.Fd(), "5-17-9") {}
  TempFile file;
  AdmBoundariesContext context;
};

// Places are logical fixture ids; kPlaceCount means no place is expected. For example, (10.5,
// 50.7) lies in the town's hole and inside the county, but the county's rank is 0, so the region
// answers.
const struct {
  kvist::Point point;
  Place want;  // kPlaceCount: none
} kPointCases[] = {
    {{10.37, 50.66}, fixture::kDistrict},
    {{10.6, 50.7}, fixture::kTown},
    {{10.5, 50.7}, fixture::kRegion},  // in the town's hole; the county is unranked
    {{10.25, 50.6}, fixture::kRegion},
    {{10.5, 50.3}, fixture::kSouth},
    {{10.5, 50.45}, fixture::kCountry},
    {{10.01, 50.01}, fixture::kPlaceCount},  // in the tile, outside the country
    {{12, 52}, fixture::kPlaceCount},        // outside the tile
    {{std::nan(""), 50.5}, fixture::kPlaceCount},
    {{std::numeric_limits<double>::infinity(), 50.5}, fixture::kPlaceCount},
};

class RankedPlace : public testing::TestWithParam<std::tuple<GeoIndexKind, Order>> {};

// Stored ids change the order in which the index reports places; the deepest
// place wins whatever that order.
TEST_P(RankedPlace, DeepestRankedPlaceHoldingThePoint) {
  // order maps a logical place to its stored id, so the expected answer for a case is
  // order[c.want].
  const auto& [kind, order] = GetParam();
  OpenTile tile(testsupport::BoundaryTileBytes(fixture::Tile(order, kind)));
  for (const auto& c : kPointCases) {
    const uint32_t want = c.want == fixture::kPlaceCount ? kNoId : order[c.want];
    EXPECT_EQ(tile.context.GetRankedPlace(c.point), want) << c.point.x << " " << c.point.y;
  }
}

// Two index kinds times four orders gives eight runs of the test.
INSTANTIATE_TEST_SUITE_P(
    KindsAndOrders, RankedPlace,
    testing::Combine(testing::Values(GeoIndexKind::Trie, GeoIndexKind::Interval),
                     testing::Values(fixture::Identity(), Order{7, 6, 5, 4, 3, 2, 1, 0},
                                     Order{4, 2, 0, 3, 1, 6, 5, 7},
                                     Order{3, 4, 1, 0, 2, 7, 5, 6})));

class Boundaries : public testing::Test {
 protected:
  // With the identity order, a fixture Place value is also the stored id.
  OpenTile tile{
      testsupport::BoundaryTileBytes(fixture::Tile(fixture::Identity(), GeoIndexKind::Trie))};
  const AdmBoundariesContext& ctx = tile.context;
};

TEST_F(Boundaries, RankedParentSkipsUnrankedPlaces) {
  // Town has rank 3. Its parent, the county, has rank 0 and is passed over, so the walk reaches
  // the region. The country has no parent and yields kNoId.
  EXPECT_EQ(ctx.GetRankedParent(fixture::kDistrict), fixture::kTown);
  EXPECT_EQ(ctx.GetRankedParent(fixture::kTown), fixture::kRegion);
  EXPECT_EQ(ctx.GetRankedParent(fixture::kCounty), fixture::kRegion);
  EXPECT_EQ(ctx.GetRankedParent(fixture::kCountry), kNoId);
  // Asked with Type::Poi, the region's id yields the country, which is the region's parent in the
  // fixture.
  EXPECT_EQ(ctx.GetPlace(Type::Poi, fixture::kRegion), fixture::kCountry);
}

TEST_F(Boundaries, ParentListsMergeAnUnrankedMatchedPlace) {
  using Parents = search::SearchContext::Parents;
  // Each entry pairs a place's kind with its name, from the fixture: town 2, region 8, country 16.
  // The district's list starts above the district itself.
  const Parents chain = {{2, "Burgton"}, {8, "North Region"}, {16, "Landia"}};
  const struct {
    uint32_t id;
    uint32_t matched;
    Parents want;
  } cases[] = {
      {fixture::kDistrict, kNoId, chain},
      // A matched place already in the walk changes nothing.
      {fixture::kDistrict, fixture::kRegion, chain},
      // Inserted before the first larger kind.
      {fixture::kDistrict,
       fixture::kCounty,
       {{2, "Burgton"}, {4, "Hill County"}, {8, "North Region"}, {16, "Landia"}}},
      // Replaces the entry of its kind.
      {fixture::kDistrict,
       fixture::kWard,
       {{2, "Market Ward"}, {8, "North Region"}, {16, "Landia"}}},
      // A kind above every entry is not added.
      {fixture::kDistrict, fixture::kDistant, chain},
      // A ranked matched place that the walk did not meet is not added.
      {fixture::kDistrict, fixture::kSouth, chain},
      // No place above: the list stays empty.
      {fixture::kCountry, fixture::kCounty, {}},
      {fixture::kSouth, kNoId, {{16, "Landia"}}},
  };
  for (const auto& c : cases) {
    // id is the place whose parents are listed; place is the matched place that may be merged into
    // the list.
    search::SearchResult::Item item;
    item.id = c.id;
    item.place = c.matched;
    EXPECT_EQ(ctx.GetParents(Type::Place, item), c.want) << c.id << " " << c.matched;
  }
}

// The lookups run against the fixture's records.
TEST_F(Boundaries, PlaceRecords) {
  EXPECT_EQ(ctx.PlacesCount(), fixture::kPlaceCount);
  EXPECT_EQ(ctx.GetName(Type::Place, fixture::kTown), "Burgton");
  // kSouth is stored without a name and reads back as an empty string.
  EXPECT_EQ(ctx.GetName(Type::Place, fixture::kSouth), "");
  EXPECT_EQ(ctx.GetRank(Type::Place, fixture::kDistrict), 4u);
  // Ranks exist only for Type::Place. The center below is the district's even when asked with
  // Type::Poi.
  EXPECT_EQ(ctx.GetRank(Type::Poi, fixture::kDistrict), 0u);
  EXPECT_EQ(ctx.GetRank(Type::Street, fixture::kDistrict), 0u);
  const kvist::Point c = ctx.GetCenter(Type::Poi, fixture::kDistrict);
  EXPECT_NEAR(c.x, 10.37, 1e-6);
  EXPECT_NEAR(c.y, 50.66, 1e-6);
  EXPECT_FALSE(ctx.GetNamesIndex().IsEmpty());
  // "LT" is the country-code text set by fixture::Meta.
  EXPECT_EQ(ctx.GetMeta().countryCodesText, "LT");
}

TEST_F(Boundaries, RetrieveInfoOnlyForPlacesOfTheTile) {
  search::SearchContext::RetrieveInfo info;
  // The center is preset so that the failing calls below can be seen to leave info untouched.
  info.center = {1, 2};
  EXPECT_FALSE(ctx.GetRetrieveInfo(Type::Poi, fixture::kTown, info));
  EXPECT_FALSE(ctx.GetRetrieveInfo(Type::Street, fixture::kTown, info));
  // kPlaceCount is one past the last stored id.
  EXPECT_FALSE(ctx.GetRetrieveInfo(Type::Place, fixture::kPlaceCount, info));
  EXPECT_EQ(info.flags, 0);
  EXPECT_EQ(info.center, (kvist::Point{1, 2}));
  // On success the flags become 1 and the center becomes the town's stored center, 10.6 in x.
  ASSERT_TRUE(ctx.GetRetrieveInfo(Type::Place, fixture::kTown, info));
  EXPECT_EQ(info.flags, 1);
  EXPECT_NEAR(info.center.x, 10.6, 1e-6);
}

TEST_F(Boundaries, NoObjectsByRectangleOrStreet) {
  // The rectangle covers the whole tile bounds from fixture::Meta, so any filed object would be
  // reported.
  const kvist::Rect all{10, 50, 11, 51};
  int calls = 0;
  for (Type t : {Type::Poi, Type::Street, Type::Place}) {
    ctx.ForEach(t, all, [&](uint32_t) { ++calls; });
    ctx.ForEachRange(t, all, [&](std::pair<uint32_t, uint32_t>) { ++calls; });
  }
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ctx.GetStreetGeometry(3).empty());
  EXPECT_EQ(ctx.GetPoiHN(3, nullptr), "");
  // These lookups hand back the id they were given.
  EXPECT_EQ(ctx.GetPoiStreet(3), 3u);
  EXPECT_EQ(ctx.GetPlaceRegion(3), 3u);
}

// The tile holds kCount + 2 places so that, after the cache is full, two more decodes force two
// evictions. The test checks that eviction follows least-recent use, and that a handle obtained
// earlier keeps its polygons after its entry is evicted.
TEST(RegionCache, OneRegionBeyondTheCountEvictsWhileAHeldOneStaysValid) {
  constexpr uint32_t kCount = AdmBoundariesContext::kRegionCacheSize;
  testsupport::BoundaryTileSpec spec{
      fixture::Meta(), {}, GeoIndexKind::Trie, 2, enginekeys::EnginePlaceNameWords()};
  for (uint32_t i = 0; i < kCount + 2; ++i) {
    // Squares 0.01 wide are laid out in rows of 64 at a 0.014 step, so none overlap. For example,
    // i = 65 gives a corner at (10.064, 50.064).
    const double x = 10.05 + (i % 64) * 0.014, y = 50.05 + (i / 64) * 0.014;
    spec.places.push_back({"p",
                           testsupport::kNoParent,
                           1,
                           2,
                           {x + 0.005, y + 0.005},
                           {fixture::Square(x, y, x + 0.01, y + 0.01)}});
  }
  OpenTile tile(testsupport::BoundaryTileBytes(spec));
  const auto held = tile.context.GetRegion(0);
  EXPECT_EQ(tile.context.GetRegion(0), held);  // a hit shares the cached polygons
  // After this loop the cache holds regions 0 to kCount - 1, with 0 the least recently used.
  for (uint32_t i = 1; i < kCount; ++i)
    tile.context.GetRegion(i);
  const auto kept = tile.context.GetRegion(1);  // used again: now the most recent
  tile.context.GetRegion(kCount);               // one region more evicts 0 ...
  tile.context.GetRegion(kCount + 1);           // ... and then 2, not the refreshed 1
  EXPECT_EQ(tile.context.GetRegion(1), kept);
  const auto again = tile.context.GetRegion(0);
  // The handle held earlier still points to the old decode; the new one is a separate object with
  // the same points.
  EXPECT_NE(again, held);  // decoded anew
  ASSERT_EQ(held->size(), 1u);
  EXPECT_EQ((*held)[0].Points(), (*again)[0].Points());
  // (10.055, 50.055) lies inside place 0's square, which spans 10.05 to 10.06 and 50.05 to 50.06.
  EXPECT_TRUE((*held)[0].Contains({10.055, 50.055}));
}

}  // namespace
