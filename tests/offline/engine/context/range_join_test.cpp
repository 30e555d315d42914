/*
 * Tests idset::RangeJoin, which reports, for a half-open id range, each id found in every one of
 * its ascending id-value lists, with the errors summed over the lists. A random test checks it
 * against a count of each id over all lists, and a small test covers an empty list, an empty range
 * and the summing of errors.
 */
#include "lumora/offline/engine/context/range_join.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using idset::IdValue;
using idset::MakeIdValue;
using Values = std::vector<IdValue>;

// Against a count of each id over all lists, for two to four lists of
// different densities and ranges that cut them anywhere.
TEST(RangeJoin, AgainstCountingEveryList) {
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    const uint32_t range = 1 + rng() % 300;
    std::vector<Values> lists(2 + rng() % 3);
    for (Values& list : lists) {
      const uint32_t step = 1 + rng() % 6;
      // A list starts below its step and advances by 1 to step ids, so each id appears at most
      // once per list and a step of 1 gives a full list.
      for (uint32_t id = rng() % step; id < range; id += 1 + rng() % step)
        list.push_back(MakeIdValue(id, rng() % 8));
    }
    std::vector<std::span<const IdValue>> spans(lists.begin(), lists.end());
    idset::RangeJoin join(spans);
    for (int cut = 0; cut < 5; ++cut) {
      // First can reach range + 1 and end can pass range, so some cuts lie partly or wholly beyond
      // every list.
      const uint32_t first = rng() % (range + 2);
      const uint32_t end = first + rng() % (range / 2 + 2);
      std::map<uint32_t, std::pair<size_t, uint32_t>> seen;  // id: lists holding it, errors
      for (const Values& list : lists)
        for (const IdValue v : list)
          if (first <= idset::IdOf(v) && idset::IdOf(v) < end) {
            auto& [count, errors] = seen[idset::IdOf(v)];
            ++count;
            errors += idset::ErrorsOf(v);
          }
      Values want;
      // Since no list repeats an id, a count equal to the number of lists means every list holds
      // it.
      for (const auto& [id, found] : seen)
        if (found.first == lists.size()) want.push_back(MakeIdValue(id, found.second));
      Values got;
      join(first, end, [&](IdValue v) { got.push_back(v); });
      ASSERT_EQ(got, want) << round << " [" << first << ", " << end << ")";
    }
  }
}

TEST(RangeJoin, AnEmptyListOrRangeJoinsNothing) {
  const Values some = {MakeIdValue(1, 0), MakeIdValue(2, 3)};
  const Values none;
  Values got;
  auto out = [&](IdValue v) { got.push_back(v); };
  idset::RangeJoin({some, none})(0, 10, out);
  idset::RangeJoin({some, some})(2, 2, out);
  EXPECT_TRUE(got.empty());
  idset::RangeJoin({some, some})(0, 10, out);
  // Id 2 is in both lists with 3 errors each, so it comes out with 6.
  EXPECT_EQ(got, (Values{MakeIdValue(1, 0), MakeIdValue(2, 6)}));
}

}  // namespace
