/*
 * Exercises the ranking helpers of the forward search: the score formula over rank, matched
 * tokens, distance and stored rank, and the great-circle distance. It also checks how pre-results
 * are ordered and how the aggregator keeps the best entry per id up to its limit. Finally it
 * covers how final items sort, how the iterator merges places, pois and streets by score, and
 * which fields Clear resets.
 */
#include <gtest/gtest.h>

#include "lumora/offline/engine/forward/pre_result_aggregator.hpp"
#include "lumora/offline/engine/forward/ranking.hpp"
#include "lumora/offline/engine/forward/result_iterator.hpp"

namespace {

using search::SearchResult;
using search::Type;
using search::ranking::Score;

TEST(Ranking, ScoreTerms) {
  struct Case {
    double rank;
    uint32_t matched;
    double distance;
    uint32_t storedRank;
    bool withRank;
    double score;
  };
  // The second to fourth cases probe distance edges: exactly 1 km, and 800000 against 800001
  // metres, where the penalty steps up.
  const Case cases[] = {
      // 17 + 4 x 4 - 0.1 x 0.0625 + 20000 / 1000 + 40 / 20 + (1 - 0.5)
      {17, 4, 500, 40, true, 55.49375},
      {0, 0, 1000, 0, true, 20 - 0.0125},                // at 1 km: q is 20, no closeness bonus
      {0, 0, 800000, 0, false, -10 + 20000.0 / 800000},  // penalty 10
      {0, 0, 800001, 0, false, -15 + 20000.0 / 800001},  // just above: 15
      {3, 1, 0, 99, false, 3 + 4 + 20 + 1},              // a street has no stored-rank term
      {0, 0, 2000, 60, true, -0.025 + 10 + 3},
  };
  // Each failure prints the distance, which identifies the case.
  for (const Case& c : cases)
    EXPECT_NEAR(Score(c.rank, c.matched, c.distance, c.storedRank, c.withRank), c.score, 1e-9)
        << c.distance;
  // The first case is checked again with exact double equality, not just within 1e-9.
  EXPECT_DOUBLE_EQ(Score(17, 4, 500, 40, true), 55.49375);
}

TEST(Ranking, GreatCircleDistance) {
  // Identical points must give exactly zero, not merely a tiny value.
  EXPECT_DOUBLE_EQ(search::ranking::Distance({10, 50}, {10, 50}), 0);
  // One degree of latitude on the sphere of the formula.
  EXPECT_NEAR(search::ranking::Distance({10, 50}, {10, 51}), 12745595.121712 * 0.5 * 0.0174533, 2);
}

// Only the fields the orderings compare are set; the rest keep their defaults.
SearchResult::PreResult Pre(uint32_t id, uint8_t errors, uint32_t rank, uint32_t distance) {
  SearchResult::PreResult r;
  r.id = id;
  r.errors = errors;
  r.rank = rank;
  r.distance = distance;
  return r;
}

TEST(Ranking, PreResultOrdersAndAggregation) {
  // a and b share an id, and a wins despite its lower rank, so errors are compared before rank.
  const auto a = Pre(7, 1, 0, 0), b = Pre(7, 2, 100, 0);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(SearchResult::PreResult::Compare(a, b));
  EXPECT_TRUE(Pre(7, 1, 5, 9) < Pre(7, 1, 4, 0));  // higher rank first
  EXPECT_TRUE(Pre(7, 1, 5, 1) < Pre(7, 1, 5, 2));  // then nearer

  search::PreResultAggregator agg;
  agg.Init(2);
  // With 50 ids and errors cycling 0 to 6, a limit of 2 must keep only zero-error entries.
  for (uint32_t i = 0; i < 3000; ++i)
    agg.Push(Type::Poi, Pre(i % 50, static_cast<uint8_t>(i % 7), i, 0));
  EXPECT_EQ(agg.Finish(Type::Poi), 2u);
  for (const auto& r : agg.Get(Type::Poi))
    EXPECT_EQ(r.errors, 0);
  agg.InitInfinite();
  agg.Push(Type::Street, Pre(3, 2, 0, 0));
  agg.Push(Type::Street, Pre(3, 1, 0, 0));
  agg.Push(Type::Street, Pre(1, 4, 0, 0));
  EXPECT_EQ(agg.Finish(Type::Street), 2u);
  EXPECT_EQ(agg.Get(Type::Street)[1].errors, 1);  // id 3 keeps its best
  // A type never pushed finishes with no results.
  EXPECT_EQ(agg.Finish(Type::Place), 0u);
}

TEST(Ranking, ItemOrderAndIterator) {
  SearchResult result;
  SearchResult::Item blank;
  EXPECT_EQ(blank.place, 0xFFFFFFFFu);
  EXPECT_EQ(blank.errors, 0);
  // An iterator over an empty result is at its end from the start.
  EXPECT_TRUE(SearchResult::Iterator(result).IsEnd());

  auto item = [](uint32_t id, uint8_t errors, double score) {
    SearchResult::Item i;
    i.id = id;
    i.errors = errors;
    i.score = score;
    return i;
  };
  std::vector<SearchResult::Item> items = {item(1, 0, 10.0), item(2, 0, 10.1), item(3, 1, 99),
                                           item(4, 0, 10.0)};
  // Item 3 scores highest yet sorts last, so fewer errors beat a higher score.
  std::sort(items.begin(), items.end(), search::ranking::ItemBefore);
  EXPECT_EQ(items[0].id, 2u);
  EXPECT_EQ(items[1].id, 1u);  // equal scores: by id
  EXPECT_EQ(items[3].id, 3u);

  SearchResult::Poi poi;
  static_cast<SearchResult::Item&>(poi) = item(10, 0, 10.0);
  result.pois.push_back(poi);
  result.streets.push_back({item(20, 0, 10.0000001)});  // within 1e-6: the address point first
  result.streets.push_back({item(21, 0, 5)});
  result.places.push_back({item(30, 0, 11)});
  // Place 30 at 11 leads, then poi 10 and street 20 tie, and street 21 at 5 comes last.
  SearchResult::Iterator it(result);
  std::vector<std::pair<uint32_t, Type>> order;
  while (!it.IsEnd()) {
    const auto& i = it.Next();
    order.emplace_back(i.id, it.GetType());
  }
  const std::vector<std::pair<uint32_t, Type>> want = {
      {30, Type::Place}, {10, Type::Poi}, {20, Type::Street}, {21, Type::Street}};
  EXPECT_EQ(order, want);

  result.center = {1, 2};
  result.interrupted = true;
  // Clear empties the lists and resets interrupted but keeps the center.
  result.Clear();
  EXPECT_EQ(result.center, (kvist::Point{1, 2}));
  EXPECT_FALSE(result.interrupted);
  EXPECT_TRUE(result.pois.empty());
}

}  // namespace
