/*
 * Tests search::addr::Intersect on final sets built from hand-given id and error lists over the
 * city address tile, with the tokenizer set to "main 12 b berlin brandenburg ", so token 0 is
 * "main" and token 4 "brandenburg". It covers which set kind and token index the result takes, how
 * errors add, how two house-number tokens join into one key, places inside places, address points
 * inside places, and a place whose polygons end in a hole.
 */
#include <gtest/gtest.h>

#include "lumora/offline/engine/forward/addr_intersect.hpp"
#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"
#include "tests/offline/engine/support/place_cells.hpp"

namespace {

using idset::MakeIdValue;
using search::addr::HouseSet;
using search::addr::PlaceSet;
using search::addr::PostcodeSet;
using search::addr::StreetSet;
using Values = std::vector<idset::IdValue>;
using enginetest::kBerlin;
using enginetest::kBrandenburg;
using enginetest::kMitte;
using enginetest::kPotsdam;

class Intersection : public ::testing::Test {
 protected:
  Intersection() : tiles(enginetest::AddressTile(enginetest::CityPoints())) {
    context().GetTokenizer().Set("main 12 b berlin brandenburg ");
  }

  search::SearchContextAddr& context() { return tiles.Context(); }

  template <class T>
  std::shared_ptr<search::FinalSet> Make(size_t token, Values values) {
    T set(token, context());
    idset::VectorWithErrors list{std::move(values), true};
    return set.MakeCopy(list);
  }
  // Each call builds the place cells from the context it is given, so the holed tiles get cells of
  // their own.
  static search::SetPtr Intersect(const search::SetPtr& a, const search::SetPtr& b,
                                  const search::SearchContextAddr& in) {
    return search::addr::Intersect(a, b, in, enginetest::BuildPlaceCells(in));
  }
  Values IdsOf(const search::SetPtr& s) { return dynamic_cast<search::FinalSet&>(*s).Ids().values; }
  Values PlacesOf(const search::SetPtr& s) {
    return dynamic_cast<search::FinalSet&>(*s).Places().values;
  }

  enginetest::Tiles tiles;
};

TEST_F(Intersection, SameIdsTakeTheSecondSetsKind) {
  const auto a = Make<StreetSet>(0, {MakeIdValue(5, 1), MakeIdValue(9, 0)});
  const auto b = Make<PostcodeSet>(1, {MakeIdValue(5, 2), MakeIdValue(7, 0)});
  const auto r = Intersect(a, b, context());
  // Id 5 is in both with 1 and 2 errors, giving 3; ids 9 and 7 are each in one set only and drop
  // out.
  EXPECT_EQ(IdsOf(r), Values{MakeIdValue(5, 3)});
  EXPECT_NE(dynamic_cast<PostcodeSet*>(r.get()), nullptr);
  EXPECT_EQ(r->tokenIndex, 1u);
  EXPECT_TRUE(r->loaded);
  // A street with a house number gives address points.
  const auto h = Make<HouseSet>(1, {MakeIdValue(5, 0)});
  const auto points = Intersect(a, h, context());
  EXPECT_EQ(dynamic_cast<search::FinalSet&>(*points).GetResultType(), search::Type::Poi);
  const auto empty = Intersect(Make<StreetSet>(0, {}), h, context());
  EXPECT_TRUE(IdsOf(empty).empty());
}

TEST_F(Intersection, HouseNumberTokensJoinIntoOneKey) {
  // Tokens 12 and b: the key 12b, whatever the two sets hold.
  const auto r = Intersect(Make<HouseSet>(1, {}), Make<HouseSet>(2, {}), context());
  ASSERT_NE(dynamic_cast<HouseSet*>(r.get()), nullptr);
  const auto& c = context();
  ASSERT_EQ(IdsOf(r).size(), 1u);
  EXPECT_EQ(c.GetPoiHN(idset::IdOf(IdsOf(r)[0]), nullptr), "12b");
}

TEST_F(Intersection, PlacesInPlaces) {
  const auto town = Make<PlaceSet>(3, {MakeIdValue(kBerlin, 1)});
  const auto region = Make<PlaceSet>(4, {MakeIdValue(kBrandenburg, 0)});
  const Values want = {MakeIdValue(kBerlin, 2)};  // one more correction for the containment
  const auto r1 = Intersect(town, region, context());
  const auto r2 = Intersect(region, town, context());
  EXPECT_EQ(IdsOf(r1), want);
  EXPECT_EQ(IdsOf(r2), want);
  // Both orders give Berlin with 2 errors, but the token index follows the first argument.
  EXPECT_EQ(r1->tokenIndex, 3u);
  EXPECT_EQ(r2->tokenIndex, 4u);
  // Mitte lies under Berlin and, further up, Brandenburg.
  const auto deep = Make<PlaceSet>(3, {MakeIdValue(kMitte, 0), MakeIdValue(kPotsdam, 0)});
  // Mitte and Potsdam each gain one error for lying inside Brandenburg.
  EXPECT_EQ(IdsOf(Intersect(deep, region, context())),
            (Values{MakeIdValue(kMitte, 1), MakeIdValue(kPotsdam, 1)}));
  const auto apart = Intersect(Make<PlaceSet>(3, {MakeIdValue(kPotsdam, 0)}),
                               Make<PlaceSet>(4, {MakeIdValue(kBerlin, 0)}), context());
  EXPECT_TRUE(IdsOf(apart).empty());
  // An empty result still keeps the place set kind.
  EXPECT_NE(dynamic_cast<PlaceSet*>(apart.get()), nullptr);
}

TEST_F(Intersection, AddressPointsInPlaces) {
  std::vector<size_t> order;
  enginetest::Tiles::Build(enginetest::AddressTile(enginetest::CityPoints()), &order);
  std::map<size_t, uint32_t> idOf;
  for (uint32_t id = 0; id < order.size(); ++id)
    idOf[order[id]] = id;
  Values all;
  // Every point has 0 errors except point 0, which has 1.
  for (uint32_t id = 0; id < order.size(); ++id)
    all.push_back(MakeIdValue(id, id == idOf[0] ? 1 : 0));
  const auto streets = Make<StreetSet>(0, all);
  // Mitte (errors 2) and Berlin (errors 0) both hold point 0; it keeps Berlin.
  const auto places = Make<PlaceSet>(
      3, {MakeIdValue(kBerlin, 0), MakeIdValue(kMitte, 2), MakeIdValue(kPotsdam, 1)});
  const auto r = Intersect(streets, places, context());
  ASSERT_NE(dynamic_cast<StreetSet*>(r.get()), nullptr);
  const Values ids = IdsOf(r);
  const Values placesOf = PlacesOf(r);
  ASSERT_EQ(ids.size(), order.size());
  ASSERT_EQ(placesOf.size(), ids.size());
  for (size_t k = 0; k < ids.size(); ++k) {
    const size_t point = order[idset::IdOf(ids[k])];
    const uint32_t place = idset::IdOf(placesOf[k]);
    EXPECT_EQ(place, point == 2 ? kPotsdam : kBerlin) << point;
    // Point 0 keeps Berlin: 1 own error plus 0, not Mitte's 2; point 2 lies in Potsdam: 0 plus 1.
    EXPECT_EQ(idset::ErrorsOf(ids[k]), point == 0 ? 1u : point == 2 ? 1u : 0u) << point;
  }
}

TEST_F(Intersection, APlaceEndingInAHoleHoldsNothing) {
  auto boundaries = enginetest::Boundaries();
  // Berlin's polygon list gets a last ring over 10.0 to 10.1 and 50.0 to 50.1.
  boundaries.places[kBerlin].polygons.push_back(
      {1, {{10.0, 50.0}, {10.1, 50.0}, {10.1, 50.1}, {10.0, 50.1}}});
  enginetest::Tiles holed(enginetest::AddressTile(enginetest::CityPoints()), boundaries);
  holed.Context().GetTokenizer().Set("main berlin");
  Values all;
  for (uint32_t id = 0; id < 6; ++id)
    all.push_back(MakeIdValue(id, 0));
  StreetSet s(0, holed.Context());
  idset::VectorWithErrors list{all, true};
  const search::SetPtr streets = s.MakeCopy(list);
  PlaceSet p(1, holed.Context());
  idset::VectorWithErrors berlin{{MakeIdValue(kBerlin, 0)}, true};
  const search::SetPtr places = p.MakeCopy(berlin);
  // All six points go in, yet none comes out inside Berlin.
  EXPECT_TRUE(IdsOf(Intersect(streets, places, holed.Context())).empty());
}

}  // namespace
