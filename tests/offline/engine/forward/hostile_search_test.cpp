// The forward search over tiles a damaged or hostile download could hold:
// every keystroke is answered (a hang fails by the test's timeout), and what
// it finds is what the bounds allow.
#include <gtest/gtest.h>

#include <set>

#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/place_cells.hpp"
#include "lumora/offline/engine/forward/place_containment.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "lumora/offline/engine/forward/search_places.hpp"
#include "tests/offline/engine/support/hostile_tiles.hpp"

namespace {

using search::SearchResult;

const kvist::Rect kViewport{10.4, 50.4, 10.6, 50.6};

TEST(HostileSearch, ParentChainOf20000PlacesIsAnswered) {
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()),
                          enginetest::ParentChain(20000));
  search::SearchAddr addresses(tiles.Context());
  search::SearchPlaces places(tiles.Parent());
  const search::Search::Parameters params{kViewport, "alpha alpha ", 20};
  for (const SearchResult* r : {&places(params), &addresses(params)}) {
    EXPECT_FALSE(r->interrupted);
    ASSERT_EQ(r->places.size(), 20u);
    for (const auto& place : r->places)
      EXPECT_EQ(place.errors, 0) << place.id;  // both tokens name the place itself
  }
}

// A place counts as inside another up to kMaxPlaceDepth levels up, one
// correction more than its name's: for a set of many places and of one.
TEST(HostileSearch, AncestorsCountUpToTheDepthCap) {
  auto chain = enginetest::ParentChain(40);
  chain.places[0].name = "omega";
  chain.places[5].name = "delta";
  chain.places[30].name = "kappa";
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()), chain);
  search::SearchPlaces places(tiles.Parent());
  std::set<uint32_t> underTheCap;
  for (uint32_t depth = 1; depth <= search::kMaxPlaceDepth; ++depth) {
    if (depth != 5) underTheCap.insert(depth);
  }
  const struct {
    const char* query;
    std::set<uint32_t> inside;
  } cases[] = {
      {"alpha omega ", underTheCap}, {"delta omega ", {5}}, {"kappa omega ", {}},  // 30 levels down
  };
  for (const auto& c : cases) {
    std::set<uint32_t> inside;
    for (const auto& place : places({kViewport, c.query, 100}).places) {
      if (place.errors <= 1) inside.insert(place.id);
    }
    EXPECT_EQ(inside, c.inside) << c.query;
  }
}

TEST(HostileSearch, EightHundredBoxesOverTheWholeGridAreAnswered) {
  enginetest::Tiles tiles(enginetest::GridPoints(), enginetest::WholeGridBoxes(800));
  search::SearchAddr addresses(tiles.Context());
  for (int keystroke = 0; keystroke < 2; ++keystroke) {
    const SearchResult& r = addresses({kViewport, "main street alpha", 20});
    EXPECT_FALSE(r.interrupted);
    ASSERT_EQ(r.streets.size(), 20u) << keystroke;
    for (const auto& street : r.streets) {
      EXPECT_EQ(street.place, 0u);  // every box holds every point: the first place
      EXPECT_EQ(street.errors, 0);
    }
  }
}

// A box beyond the address grid holds none of its points and files no cell.
TEST(HostileSearch, BoxesThatMissTheGridFileNoCells) {
  auto spec = enginetest::AddressTile({{{10.1, 50.1}, std::nullopt, "Main Street", "1", "10115"},
                                       {{10.3, 50.3}, std::nullopt, "Main Street", "2", "10115"}});
  spec.grid = {2, 2, 10.0, 50.0, 0.2, 0.2};  // Berlin's corner; Potsdam lies beyond
  enginetest::Tiles tiles(spec);
  auto cellsOf = [&](uint32_t place) {
    search::addr::PlaceSet set(0, tiles.Context());
    idset::VectorWithErrors ids{{idset::MakeIdValue(place, 0)}, true};
    return search::addr::PlaceCells(*set.MakeCopy(ids), tiles.Context());
  };
  EXPECT_EQ(cellsOf(enginetest::kBerlin).Cells().size(), 2u);
  EXPECT_TRUE(cellsOf(enginetest::kPotsdam).Cells().empty());
}

}  // namespace
