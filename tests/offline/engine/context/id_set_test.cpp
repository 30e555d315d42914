#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lumora/offline/engine/context/id_set.hpp"
#include "lumora/offline/engine/context/ranges_holder.hpp"

namespace {

using idset::IdValue;
using idset::MakeIdValue;
using idset::VectorWithErrors;
using Values = std::vector<IdValue>;

TEST(IdValues, PackingNormalizingAndJoining) {
  EXPECT_EQ(MakeIdValue(5, 9), 5u * 8 + 7);  // capped at 7
  VectorWithErrors list{{MakeIdValue(5, 2), MakeIdValue(3, 0), MakeIdValue(5, 1)}, false};
  idset::Normalize(list);
  EXPECT_EQ(list.values, (Values{MakeIdValue(3, 0), MakeIdValue(5, 1)}));
  EXPECT_TRUE(list.sorted);

  const VectorWithErrors a{{MakeIdValue(5, 1), MakeIdValue(9, 0)}, true};
  const VectorWithErrors b{{MakeIdValue(5, 2), MakeIdValue(7, 0)}, true};
  VectorWithErrors out;
  idset::ForEachIntersectionEx(a, b, out);
  EXPECT_EQ(out.values, Values{MakeIdValue(5, 3)});
  EXPECT_FALSE(out.sorted);

  VectorWithErrors high;
  idset::ForEachIntersectionEx(VectorWithErrors{{MakeIdValue(1, 5)}, true},
                               VectorWithErrors{{MakeIdValue(1, 4)}, true}, high);
  EXPECT_EQ(high.values, Values{MakeIdValue(1, 7)});

  VectorWithErrors none;
  idset::ForEachIntersectionEx(a, VectorWithErrors{}, none);
  idset::ForEachIntersectionEx(VectorWithErrors{}, a, none);
  EXPECT_TRUE(none.values.empty());
  EXPECT_TRUE(none.sorted);
}

// The join by brute force: every pair of values with one id.
Values NaiveJoin(const VectorWithErrors& a, const VectorWithErrors& b) {
  Values want;
  for (IdValue x : a.values)
    for (IdValue y : b.values)
      if (idset::IdOf(x) == idset::IdOf(y))
        want.push_back(MakeIdValue(idset::IdOf(x), idset::ErrorsOf(x) + idset::ErrorsOf(y)));
  return want;
}

TEST(IdValues, JoinAgainstNaiveOnRandomLists) {
  std::mt19937 rng(5);
  for (int round = 0; round < 500; ++round) {
    VectorWithErrors a, b;
    const uint32_t range = 1 + rng() % 200;
    // Now and then one list much longer than the other, which the join gallops over.
    const bool longA = round % 3 == 1;
    const bool longB = round % 3 == 2;
    for (size_t n = rng() % (longA ? 2000 : 60); n > 0; --n)
      a.values.push_back(MakeIdValue(rng() % (longA ? 16 * range : range), rng() % 8));
    for (size_t n = rng() % (longB ? 2000 : 60); n > 0; --n)
      b.values.push_back(
          MakeIdValue(rng() % (longB ? 16 * range : range) + rng() % 3 * (rng() % 100), rng() % 8));
    // Now and then one list holds every id of its range, which the join
    // indexes instead of walking.
    auto run = [&](VectorWithErrors& list) {
      list.values.clear();
      const uint32_t first = rng() % range;
      for (uint32_t id = first, end = first + 1 + rng() % 400; id < end; ++id)
        list.values.push_back(MakeIdValue(id, rng() % 8));
    };
    if (round % 7 == 3) run(a);
    if (round % 7 == 5) run(b);
    a.sorted = a.values.empty();
    b.sorted = b.values.empty();
    idset::Normalize(a);
    idset::Normalize(b);
    VectorWithErrors got;
    idset::ForEachIntersectionEx(a, b, got);
    ASSERT_EQ(got.values, NaiveJoin(a, b)) << round;
    // Normalization keeps one value per id, its smallest.
    for (size_t i = 1; i < a.values.size(); ++i)
      ASSERT_LT(idset::IdOf(a.values[i - 1]), idset::IdOf(a.values[i]));
  }
}

// Lists of similar length whose ids lie in stretches the other skips (the
// points of a postcode against those of a street), which the join gallops
// over, sharing ids at the stretches' edges and now and then inside.
TEST(IdValues, JoinAgainstNaiveOnListsInStretches) {
  std::mt19937 rng(11);
  for (const uint32_t stretch : {1u, 7u, 9u, 40u, 700u}) {
    VectorWithErrors a, b;
    for (uint32_t id = 0; id < 6000; ++id) {
      const bool inA = id / stretch % 2 == 0;
      const bool edge = id % stretch == 0 || rng() % 50 == 0;
      if (inA || edge) a.values.push_back(MakeIdValue(id, rng() % 8));
      if (!inA || edge) b.values.push_back(MakeIdValue(id, rng() % 8));
    }
    VectorWithErrors got;
    idset::ForEachIntersectionEx(a, b, got);
    ASSERT_EQ(got.values, NaiveJoin(a, b)) << stretch;
  }
}

// Large lists take the counting paths: sparse over a wide id range, dense
// over a narrow one, runs already ascending as leaves deliver them.
TEST(IdValues, NormalizeLargeListsAgainstSortAndUnique) {
  std::mt19937 rng(9);
  for (const uint32_t range : {1u << 26, 100000u, 3000u}) {
    for (const size_t count : {2047u, 5000u, 60000u}) {
      VectorWithErrors list;
      list.sorted = false;
      for (size_t n = 0; n < count; ++n) {
        const uint32_t id = n % 7 == 0 ? static_cast<uint32_t>(n) % range : rng() % range;
        list.values.push_back(MakeIdValue(id, rng() % 8));
      }
      Values want = list.values;
      std::sort(want.begin(), want.end());
      want.erase(std::unique(want.begin(), want.end(),
                             [](IdValue a, IdValue b) { return idset::IdOf(a) == idset::IdOf(b); }),
                 want.end());
      idset::Normalize(list);
      ASSERT_EQ(list.values, want) << range << " " << count;
      ASSERT_TRUE(list.sorted);
    }
  }
}

using Holder = kvist::util::RangesHolder<uint32_t, uint16_t>;
using Ranges = std::vector<Holder::Range>;

TEST(RangesHolder, SplitsAndKeepsTheSmallestValue) {
  Holder h;
  h.Add(0, 8, 1);
  h.Add(5, 10, 3);
  EXPECT_EQ(h.Ranges(), (Ranges{{0, 5, 1}, {5, 8, 1}, {8, 10, 3}}));
  h.Add(2, 4, 0);
  EXPECT_EQ(h.Ranges(), (Ranges{{0, 2, 1}, {2, 4, 0}, {4, 5, 1}, {5, 8, 1}, {8, 10, 3}}));
  h.Add(7, 7, 0);  // empty
  EXPECT_EQ(h.Ranges().size(), 5u);
}

TEST(RangesHolder, AgainstPerPositionMinimum) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    Holder h;
    std::vector<int> want(64, -1);
    for (int n = 1 + rng() % 12; n > 0; --n) {
      const uint32_t b = rng() % 64;
      const uint32_t e = b + rng() % (65 - b);
      const auto v = static_cast<uint16_t>(rng() % 5);
      h.Add(b, e, v);
      for (uint32_t p = b; p < e; ++p)
        want[p] = want[p] < 0 ? v : std::min<int>(want[p], v);
    }
    std::vector<int> got(64, -1);
    uint32_t last = 0;
    for (const auto& r : h) {
      ASSERT_LE(last, r.begin);
      ASSERT_LT(r.begin, r.end);
      last = r.end;
      for (uint32_t p = r.begin; p < r.end; ++p)
        got[p] = r.value;
    }
    ASSERT_EQ(got, want) << round;
  }
}

}  // namespace
