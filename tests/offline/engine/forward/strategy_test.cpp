/*
 * Tests the address search strategy on an address tile from the shared fixtures. It checks the
 * priority and cost tables per predicate, the four sets every token yields, and the approximate
 * distance calculator. Distances are measured in prediction-grid cells, either from the viewport
 * or from places set before intersection. A final test checks the nearest-cell sweep against a
 * plain minimum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using search::PredicateT;

// Cell distance from the grid's predicted cell for a point id to a reference cell, computed the
// same way the calculator computes it.
uint32_t ApproxCell(const kvist::geom::PredictionIndex& grid, uint32_t id,
                    std::pair<uint32_t, uint32_t> reference) {
  return search::ApproxDistanceCalculator::CellDistance(grid.PredictCell(id), reference);
}
using search::Type;

TEST(AddressStrategy, PrioritiesAndCosts) {
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()));
  const search::SearchAddr s(tiles.Context());
  struct Row {
    uint8_t kind, intersect, rank;
  };
  // Kinds 0, 4, 5, 7 and 200 share intersect priority 7 and rank priority 0, so unlisted or
  // out-of-range kinds fall back to those values.
  for (const Row r : {Row{1, 6, 1}, Row{2, 2, 2}, Row{3, 3, 0}, Row{6, 4, 3}, Row{0, 7, 0},
                      Row{4, 7, 0}, Row{5, 7, 0}, Row{7, 7, 0}, Row{200, 7, 0}}) {
    EXPECT_EQ(s.GetIntersectPriority(static_cast<PredicateT>(r.kind)), r.intersect) << +r.kind;
    EXPECT_EQ(s.GetRankPriority(static_cast<PredicateT>(r.kind)), r.rank) << +r.kind;
  }
  EXPECT_EQ(s.GetIntersectionComplexity(PredicateT::Place, 3, PredicateT::Place, 4), 7u);
  // Place paired with Street costs 1540, while the other two pairings with the same sizes cost 7.
  EXPECT_EQ(s.GetIntersectionComplexity(PredicateT::Place, 3, PredicateT::Street, 4), 1540u);
  EXPECT_EQ(s.GetIntersectionComplexity(PredicateT::Street, 3, PredicateT::House, 4), 7u);
}

TEST(AddressStrategy, FourSetsForEveryToken) {
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()));
  search::SearchAddr s(tiles.Context());
  // A number-like token and a plain word both yield the same four predicates in the same order.
  tiles.Context().GetTokenizer().Set("7 x");
  for (uint64_t i = 0; i < 2; ++i) {
    const auto sets = s.ProcessToken(i);
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0]->predicate, PredicateT::Street);
    EXPECT_EQ(sets[1]->predicate, PredicateT::Place);
    EXPECT_EQ(sets[2]->predicate, PredicateT::Postcode);
    EXPECT_EQ(sets[3]->predicate, PredicateT::House);
  }
}

TEST(AddressStrategy, ApproximateDistances) {
  enginetest::Tiles tiles(enginetest::AddressTile(enginetest::CityPoints()));
  auto& c = tiles.Context();
  c.GetTokenizer().Set("berlin potsdam");
  search::ApproxDistanceCalculator calc(c);
  calc.SetViewport({10.0, 50.0, 10.2, 50.2});  // centre in the grid's cell (0, 0)
  const auto& grid = c.GetPoints().GetPredictionIndex();
  for (uint32_t id = 0; id < c.PointsCount(); ++id) {
    const auto cell = grid.PredictCell(id);
    // With the viewport's centre in cell (0, 0), a point's fast distance is the sum of the squares
    // of its cell coordinates.
    EXPECT_EQ(calc.GetFastDistance(Type::Poi, idset::MakeIdValue(id, 2)),
              cell.first * cell.first + cell.second * cell.second);
  }
  // Before any place set is given, a place's fast distance is the largest 32-bit value.
  EXPECT_EQ(calc.GetFastDistance(Type::Place, 1 << 3), 0xFFFFFFFFu);

  auto places = [&](size_t token, std::vector<uint32_t> ids) {
    search::addr::PlaceSet p(token, c);
    idset::VectorWithErrors list;
    for (uint32_t id : ids)
      list.values.push_back(idset::MakeIdValue(id, 0));
    return search::SetPtr(p.MakeCopy(list));
  };
  calc.SetBeforeIsect(places(0, {1}));  // Berlin, centre (10.3, 50.3): cell (1, 1)
  // Berlin's cell (1, 1) lies 1² + 1² = 2 from the viewport's cell (0, 0), so a place in the set
  // is measured from the viewport.
  EXPECT_EQ(calc.GetFastDistance(Type::Place, 1 << 3), 2u);
  // Points are now measured from Berlin's cell instead of from the viewport.
  EXPECT_EQ(calc.GetFastDistance(Type::Poi, 0), ApproxCell(grid, 0, {1, 1}));
  calc.SetBeforeIsect(places(1, {3}));  // Potsdam replaces Berlin
  // Berlin is no longer in the set, so it returns to the maximum; Potsdam's cell (3, 3) gives 3² +
  // 3² = 18.
  EXPECT_EQ(calc.GetFastDistance(Type::Place, 1 << 3), 0xFFFFFFFFu);
  EXPECT_EQ(calc.GetFastDistance(Type::Place, 3 << 3), 18u);  // cell (3, 3)
  // Other sets leave the reference cells alone.
  calc.SetBeforeIsect(std::make_shared<search::addr::StreetSet>(0, c));
  // A street set does not change the reference cells, so Potsdam still measures 18.
  EXPECT_EQ(calc.GetFastDistance(Type::Place, 3 << 3), 18u);
}

// The sweep against the plain minimum over every cell: reference cells few
// or many, clustered (with repeats) or spread to the largest coordinates the
// sweep takes, and cells among and around them.
TEST(AddressStrategy, NearestDistanceMatchesThePlainMinimum) {
  using Calculator = search::ApproxDistanceCalculator;
  // A fixed seed keeps the 200 rounds reproducible.
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    // Even rounds crowd cells into a 64-wide square so that repeats occur; odd rounds spread them
    // up to the largest coordinate the sweep accepts.
    const uint32_t range = round % 2 == 0 ? 64 : Calculator::kUnwrapped;
    // Between zero and 39 reference cells. With none, the plain minimum stays kNoId, so the sweep
    // must also return kNoId.
    std::vector<Calculator::Cell> cells(random() % 40);
    for (auto& c : cells)
      c = {random() % range, random() % range};
    // Cells are sorted before they reach the sweep, and repeated cells are kept.
    std::sort(cells.begin(), cells.end());
    for (int k = 0; k < 50; ++k) {
      const Calculator::Cell cell{random() % range, random() % range};
      uint32_t plain = search::kNoId;
      for (const auto& c : cells)
        plain = std::min(plain, Calculator::CellDistance(cell, c));
      ASSERT_EQ(Calculator::NearestDistance(cells, cell), plain) << round << " " << k;
    }
  }
}

}  // namespace
