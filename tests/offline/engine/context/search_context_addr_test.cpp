/*
 * Tests the address search context of a tile built from five address points over the shared
 * boundaries fixture: centers, names, house numbers, places and parents, rectangle queries,
 * retrieve info and entrances, the street, house-number and postcode tries, the coding of the
 * entrance section, each meta version, and how missing or damaged sections fail. The fixture
 * builds the tile once; Tiles::Build reports the order in which it stored the points, and every
 * test looks ids up through idOf instead of assuming input order.
 */
#include <gtest/gtest.h>

#include <set>

#include "lumora/offline/engine/context/names_lookup.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using enginetest::AddressPoint;
using enginetest::kBerlin;
using enginetest::kBrandenburg;
using enginetest::kMitte;
using enginetest::kPotsdam;
using enginetest::Tiles;
using search::Type;
using testsupport::XY;

// Points 0 and 2 carry an entrance and the others do not; point 4 has no street name and the house
// number "0012".
std::vector<AddressPoint> Points() {
  return {
      {{10.1, 50.1}, XY{10.1001, 50.0999}, "Main Street", "12", "10115"},
      {{10.1, 50.11}, std::nullopt, "Main St", "12b", "10115"},
      {{10.3, 50.3}, XY{10.3, 50.3002}, "Oak Road", "5", ""},
      {{10.8, 50.8}, std::nullopt, "Main Street", "7/1", "14467"},
      {{10.12, 50.1}, std::nullopt, "", "0012", ""},
  };
}

class AddressContext : public ::testing::Test {
 protected:
  // order[id] is the input index stored under id, so inverting it gives idOf from input index to
  // stored id.
  AddressContext() : spec(enginetest::AddressTile(Points())) {
    bytes = Tiles::Build(spec, &order);
    for (uint32_t id = 0; id < order.size(); ++id)
      idOf[order[id]] = id;
  }

  testsupport::AddressTileSpec spec;
  std::vector<size_t> order;
  std::map<size_t, uint32_t> idOf;
  testsupport::Bytes bytes;
};

void ExpectNear(const kvist::Point& p, const XY& want, double tolerance) {
  EXPECT_NEAR(p.x, want.x, tolerance);
  EXPECT_NEAR(p.y, want.y, tolerance);
}

TEST_F(AddressContext, ObjectsNamesAndPlaces) {
  Tiles tiles(bytes, enginetest::Boundaries());
  const auto& c = tiles.Context();
  ASSERT_EQ(c.PointsCount(), 5u);
  for (size_t i = 0; i < Points().size(); ++i) {
    const uint32_t id = idOf[i];
    const AddressPoint& p = spec.points[i];
    ExpectNear(c.GetCenter(Type::Poi, id), p.position, 1e-4);
    ExpectNear(c.GetCenter(Type::Street, id), p.position, 1e-4);
    EXPECT_EQ(c.GetName(Type::Street, id), p.street);
    EXPECT_EQ(c.GetName(Type::Poi, id), "");
    EXPECT_EQ(c.GetPoiHN(id, nullptr), p.houseNumber);
    // For an address point the street and the place region are looked up by the point's own id.
    EXPECT_EQ(c.GetPoiStreet(id), id);
    EXPECT_EQ(c.GetPlaceRegion(id), id);
    EXPECT_EQ(c.GetRank(Type::Poi, id), 0u);
    EXPECT_TRUE(c.GetStreetGeometry(id).empty());
  }
  EXPECT_EQ(c.GetPlace(Type::Poi, idOf[0]), kBerlin);  // Mitte is not ranked
  EXPECT_EQ(c.GetPlace(Type::Street, idOf[3]), kPotsdam);
  EXPECT_EQ(c.GetPlace(Type::Place, kBerlin), kBrandenburg);
  EXPECT_EQ(c.GetRank(Type::Place, kBerlin), 10u);
  EXPECT_EQ(c.GetName(Type::Place, kPotsdam), "Potsdam");
  ExpectNear(c.GetCenter(Type::Place, kPotsdam), {10.8, 50.8}, 1e-4);

  search::SearchResult::Item item;
  item.id = idOf[0];
  item.place = kMitte;
  // The parents run from the item's place upward through Berlin to Brandenburg.
  const search::SearchContext::Parents want = {{1, "Mitte"}, {2, "Berlin"}, {8, "Brandenburg"}};
  EXPECT_EQ(c.GetParents(Type::Poi, item), want);
}

TEST_F(AddressContext, RectanglesAndRetrieveInfo) {
  Tiles tiles(bytes, enginetest::Boundaries());
  const auto& c = tiles.Context();
  // The rectangle holds points 0, 1 and 4, near 10.1 and 50.1, and not point 2 at 10.3 or point 3
  // at 10.8.
  const kvist::Rect rect{10.05, 50.05, 10.2, 50.2};
  std::set<uint32_t> inRect, ranged;
  c.ForEach(Type::Poi, rect, [&](uint32_t id) { inRect.insert(id); });
  c.ForEachRange(Type::Poi, rect, [&](std::pair<uint32_t, uint32_t> r) {
    for (uint32_t id = r.first; id < r.second; ++id)
      ranged.insert(id);
  });
  for (const size_t i : {0, 1, 4}) {
    EXPECT_TRUE(inRect.count(idOf[i])) << i;
    EXPECT_TRUE(ranged.count(idOf[i])) << i;
  }
  EXPECT_FALSE(inRect.count(idOf[3]));
  bool called = false;
  // Rectangle queries for streets and places report nothing in this context.
  c.ForEach(Type::Street, rect, [&](uint32_t) { called = true; });
  c.ForEach(Type::Place, rect, [&](uint32_t) { called = true; });
  c.ForEachRange(Type::Street, rect, [&](std::pair<uint32_t, uint32_t>) { called = true; });
  EXPECT_FALSE(called);

  search::SearchContext::RetrieveInfo info;
  // Point 0 has its own entrance and reports flags 3; Berlin, a place, reports flags 1.
  EXPECT_TRUE(c.GetRetrieveInfo(Type::Street, idOf[0], info));
  EXPECT_EQ(info.flags, 3);
  ExpectNear(info.entrance, {10.1001, 50.0999}, 1e-5);
  info = {};
  EXPECT_TRUE(c.GetRetrieveInfo(Type::Poi, idOf[1], info));
  ExpectNear(info.entrance, spec.points[1].position, 1e-4);  // its own position
  info = {};
  EXPECT_TRUE(c.GetRetrieveInfo(Type::Place, kBerlin, info));
  EXPECT_EQ(info.flags, 1);
  info = {};
  // Id 5 is past the five points and place 4 is not known: both return false and leave the flags
  // at 0.
  EXPECT_FALSE(c.GetRetrieveInfo(Type::Poi, 5, info));
  EXPECT_FALSE(c.GetRetrieveInfo(Type::Place, 4, info));
  EXPECT_EQ(info.flags, 0);
}

TEST_F(AddressContext, TriesHoldTheKeysOfTheRules) {
  Tiles tiles(bytes, enginetest::Boundaries());
  const auto& c = tiles.Context();
  auto exact = [](const ind::NamesSearchIndex& index, const std::u32string& key) {
    std::set<uint32_t> ids;
    ind::CorrectionsSearch(index, key, true, false,
                           [&](const std::vector<uint32_t>& leaf, uint8_t e) {
                             if (e == 0) ids.insert(leaf.begin(), leaf.end());
                           });
    return ids;
  };
  // "Main Street" and "Main St" share the key "street", so the short form is not a key of its own.
  EXPECT_EQ(exact(c.GetStreetTrie(), U"street"), (std::set<uint32_t>{idOf[0], idOf[1], idOf[3]}));
  EXPECT_EQ(exact(c.GetStreetTrie(), U"st"), std::set<uint32_t>{});
  EXPECT_EQ(exact(c.GetStreetTrie(), U"road"), std::set<uint32_t>{idOf[2]});
  // The house number "7/1" is filed under "71", while "12b" keeps its letter.
  EXPECT_EQ(exact(c.GetHouseNumberTrie(), U"71"), std::set<uint32_t>{idOf[3]});
  EXPECT_EQ(exact(c.GetHouseNumberTrie(), U"12b"), std::set<uint32_t>{idOf[1]});
  EXPECT_EQ(exact(c.GetPostcodeTrie(), U"10115"), (std::set<uint32_t>{idOf[0], idOf[1]}));
}

// The address tile with its entrance section replaced.
testsupport::Bytes WithEntrances(const testsupport::AddressTileSpec& spec,
                                 const testsupport::Bytes& delta) {
  testsupport::ContainerWriter w;
  testsupport::AddAddressTile(w, spec);
  w.Add(".c_poi_geometry_delta", delta);
  return w.Build();
}

TEST_F(AddressContext, EntranceValues) {
  const uint32_t far = testsupport::EntranceValue(100, -100);  // needs an exception record
  // With a 5-byte header and 12 bits a value, value 3 fills bits 36 to 47: the high nibble of
  // packed byte 4 and all of packed byte 5.
  auto delta = testsupport::EntranceBytes({1, 2, 4, 0, far}, 12);
  delta[5 + 4] |= 0xF0;  // value 3 all ones, with no exception record
  delta[5 + 5] = 0xFF;
  Tiles tiles(WithEntrances(spec, delta), enginetest::Boundaries());
  const auto& c = tiles.Context();
  const auto& m = c.GetMeta();
  const kvist::coding::PointCoder coder(
      {{m.minLon - m.margin, m.minLat - m.margin, m.maxLon + m.margin, m.maxLat + m.margin},
       m.xBits,
       m.yBits});
  // The expected moves in coder units, one per point; value 3, all ones with no exception record,
  // gives no move.
  const std::pair<int32_t, int32_t> moves[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 0}, {100, -100}};
  for (uint32_t id = 0; id < 5; ++id) {
    search::SearchContext::RetrieveInfo info;
    ASSERT_TRUE(c.GetRetrieveInfo(Type::Poi, id, info));
    ASSERT_EQ(info.flags, 3);
    // The expected entrance is the center encoded with the margin-widened box and shifted; a move
    // of -1 wraps as an unsigned add to one less than the base.
    const kvist::PointU base = coder.Encode(info.center);
    const kvist::Point want = coder.Decode({base.x + static_cast<uint32_t>(moves[id].first),
                                            base.y + static_cast<uint32_t>(moves[id].second)});
    EXPECT_EQ(info.entrance, want) << id;
  }
}

TEST_F(AddressContext, DamagedEntrancesLeaveNone) {
  testsupport::ByteWriter unsorted;  // two exceptions out of order
  unsorted.U32(2);
  unsorted.U8(4);
  unsorted.Append({0xFF, 0, 0, 0});
  for (const uint32_t v : {1u, 5u, 0u, 6u})
    unsorted.U32(v);
  testsupport::ByteWriter wide;  // 40 bits a value
  wide.U32(1);
  wide.U8(40);
  wide.Append(testsupport::Bytes(5, 0));
  const testsupport::Bytes shortSection = {5, 0, 0, 0, 8, 0};
  // Each damaged section leaves point 0 retrievable with flags 1 instead of an error.
  for (const auto& delta : {unsorted.Take(), wide.Take(), shortSection}) {
    Tiles tiles(WithEntrances(spec, delta), enginetest::Boundaries());
    search::SearchContext::RetrieveInfo info;
    EXPECT_TRUE(tiles.Context().GetRetrieveInfo(Type::Poi, 0, info));
    EXPECT_EQ(info.flags, 1);
  }
  // Fewer entrance values than points: reading past them is an error.
  Tiles few(WithEntrances(spec, testsupport::EntranceBytes({0, 0}, 4)), enginetest::Boundaries());
  search::SearchContext::RetrieveInfo info;
  EXPECT_THROW(few.Context().GetRetrieveInfo(Type::Poi, 4, info), kvist::IOException);
}

TEST_F(AddressContext, EveryMetaVersion) {
  // Changing spec rebuilds the tile at each meta version; version 0 has no country codes, yet the
  // entrance still decodes.
  for (const uint32_t version : {0u, 1u, 2u}) {
    spec.metaVersion = version;
    Tiles tiles(spec);
    const auto& m = tiles.Context().GetMeta();
    EXPECT_EQ(m.formatVersion, version);
    EXPECT_EQ(m.countryCodesText, version == 0 ? "" : "DE");
    search::SearchContext::RetrieveInfo info;
    ASSERT_TRUE(tiles.Context().GetRetrieveInfo(Type::Poi, idOf[0], info));
    ExpectNear(info.entrance, {10.1001, 50.0999}, 1e-5);
  }
}

TEST_F(AddressContext, MissingOrDamagedSections) {
  auto without = [&](const std::string& tag) {
    testsupport::ContainerWriter w;
    testsupport::AddAddressTile(w, spec);
    w.Remove(tag);
    return w.Build();
  };
  // Missing geometry or meta throws IOException, while a missing geoindex size throws
  // std::invalid_argument.
  EXPECT_THROW(Tiles(without(".c_poi_geometry"), enginetest::Boundaries()), kvist::IOException);
  EXPECT_THROW(Tiles(without(".c_meta"), enginetest::Boundaries()), kvist::IOException);
  EXPECT_THROW(Tiles(without(".c_poi_geoindex_size"), enginetest::Boundaries()),
               std::invalid_argument);
  // Without its trie a family finds nothing, and the context still opens.
  Tiles noStreets(without(".c_poi_street_search_leafs"), enginetest::Boundaries());
  EXPECT_TRUE(noStreets.Context().GetStreetTrie().IsEmpty());
  // Ids beyond the point count are errors, not reads out of bounds.
  Tiles tiles(bytes, enginetest::Boundaries());
  // Ids 5, 99 and 0xFFFFFFFF all lie past the five points.
  EXPECT_THROW(tiles.Context().GetCenter(Type::Poi, 5), kvist::IOException);
  EXPECT_THROW(tiles.Context().GetName(Type::Street, 99), kvist::IOException);
  EXPECT_THROW(tiles.Context().GetPoiHN(0xFFFFFFFF, nullptr), kvist::IOException);
  EXPECT_THROW(tiles.Context().GetName(Type::Place, 99), kvist::IOException);
}

}  // namespace
