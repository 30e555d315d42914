/*
 * Checks that TruncateSaturated<int32_t> truncates toward zero and clamps anything outside the
 * int32_t range to the nearer limit, with NaN mapped to the minimum.
 */
#include "lumora/offline/storage/util/saturate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TruncateSaturated, OverflowSaturatesToTheNearerEnd) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    int32_t want;
  } cases[] = {
      {inf, kMax},
      {1e12, kMax},
      {2147483648.0, kMax},
      {2147483647.9, kMax},
      {-inf, kMin},
      {-1e12, kMin},
      {-2147483649.0, kMin},
      {-2147483648.9, kMin},
      {std::nan(""), kMin},
      {3.9, 3},
      {-3.9, -3},
      {0.0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kvist::util::TruncateSaturated<int32_t>(c.v), c.want) << c.v;
  }
}

}  // namespace
