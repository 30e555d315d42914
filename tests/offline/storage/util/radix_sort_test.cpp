#include "lumora/offline/storage/util/radix_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Pair = std::pair<uint32_t, uint32_t>;  // (key, order it came in)

// Against a stable comparison sort: keys spread over every byte, keys that
// share their high bytes (whose passes are skipped), and many equal keys,
// whose order must stay as it came.
TEST(RadixSort, OrdersAsAStableSortByTheKey) {
  std::mt19937 rng(3);
  for (const uint32_t range : {0u, 1u, 7u, 300u, 70000u, 0xFFFFFFFFu}) {
    for (const size_t count : {0u, 1u, 2u, 1000u}) {
      std::vector<Pair> values;
      for (size_t n = 0; n < count; ++n)
        values.emplace_back(range == 0 ? 0 : static_cast<uint32_t>(rng() % range),
                            static_cast<uint32_t>(n));
      std::vector<Pair> want = values;
      std::stable_sort(want.begin(), want.end(),
                       [](const Pair& a, const Pair& b) { return a.first < b.first; });
      kvist::util::RadixSortBy<4>(
          values, [](const Pair& p, int i) { return static_cast<uint8_t>(p.first >> (8 * i)); });
      ASSERT_EQ(values, want) << range << " " << count;
    }
  }
}

}  // namespace
