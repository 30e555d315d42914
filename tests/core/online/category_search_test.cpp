/*
 * Checks the two helpers for category searches: CategoriesFilter decides whether a result is
 * dropped, and ResultsAccumulator merges a fixed number of answers into one. For the filter, true
 * from operator() means the result is removed, so a result is kept only when one of its categories
 * matches an asked one after case and accent folding. The accumulator holds each answer until the
 * expected count has arrived, then calls its callback once with the results concatenated in
 * arrival order, or with an error if any answer failed.
 */
#include <gtest/gtest.h>

#include "lumora/core/online/category_search.hpp"

namespace lumora::search {
namespace {

// Gives the filter a result with nothing but categories, so only they decide the outcome.
FinalResult withCategories(std::vector<std::string> categories) {
  FinalResult result;
  result.categories = std::move(categories);
  return result;
}

TEST(CategoriesFilter, KeepsResultsOfAnAskedCategoryAsSearchKeys) {
  const CategoriesFilter filter({"cafe", "Bar"});
  // Each pair is a result's categories and whether the filter must remove it; a match on any one
  // category, such as "BAR" against "Bar", is enough to keep it.
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"cafe"}, false},
      {{"Caf\xc3\xa9"}, false},  // an accented e folds away
      {{"restaurant", "BAR"}, false},
      {{"restaurant"}, true},
      {{}, true},
      {{"caf\xff"}, true},  // not UTF-8: matches nothing
  };
  for (const auto& [categories, removed] : cases) {
    EXPECT_EQ(filter(withCategories(categories)), removed) << categories.size();
  }
  // Even the same invalid byte on both sides is no match, so the result is removed.
  EXPECT_TRUE(CategoriesFilter({"\xff"})(withCategories({"\xff"})));
}

ResultsSet setOf(std::vector<std::string> ids, std::string uuid) {
  ResultsSet set;
  for (auto& id : ids) {
    set.results.emplace_back();
    set.results.back().id = std::move(id);
  }
  set.responseUUID = std::move(uuid);
  return set;
}

TEST(ResultsAccumulator, DeliversOnceAfterTheLastAnswer) {
  std::vector<Expected<ResultsSet>> delivered;
  // Told to expect three answers, so the callback stays silent until the third one.
  ResultsAccumulator accumulator([&](auto merged) { delivered.push_back(std::move(merged)); }, 3);
  accumulator(setOf({"a"}, "A"));
  accumulator(setOf({"b", "c"}, ""));
  EXPECT_TRUE(delivered.empty());
  accumulator(setOf({"d"}, "C"));
  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_TRUE(delivered[0]);
  EXPECT_EQ(delivered[0]->responseUUID, "C");
  std::vector<std::string> ids;
  for (const auto& result : delivered[0]->results)
    ids.push_back(result.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  // An answer after delivery is dropped and does not trigger a second delivery.
  accumulator(setOf({"late"}, ""));
  EXPECT_EQ(delivered.size(), 1u);
}

TEST(ResultsAccumulator, TheLastErrorWins) {
  std::vector<Expected<ResultsSet>> delivered;
  ResultsAccumulator accumulator([&](auto merged) { delivered.push_back(std::move(merged)); }, 3);
  // A single failed answer makes the merged outcome an error; of two errors, the later one (502)
  // is the one delivered.
  accumulator(makeError(HttpError{500, "first"}));
  accumulator(setOf({"a"}, "A"));
  accumulator(makeError(HttpError{502, "last"}));
  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_FALSE(delivered[0]);
  EXPECT_EQ(delivered[0].error(), Error(HttpError{502, "last"}));
}

}  // namespace
}  // namespace lumora::search
