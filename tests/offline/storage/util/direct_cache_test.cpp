#include "lumora/offline/storage/util/direct_cache.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Each slot keeps the last key that fell into it; a fill that throws keeps nothing.
TEST(DirectCache, KeepsTheLastKeyOfEachSlot) {
  kvist::DirectCache<int> cache(2);  // four slots
  std::vector<uint32_t> filled;
  auto get = [&](uint32_t key) {
    return cache.Get(key, [&](uint32_t k) {
      filled.push_back(k);
      return static_cast<int>(k) * 10;
    });
  };
  EXPECT_EQ(get(1), 10);
  EXPECT_EQ(get(2), 20);
  EXPECT_EQ(get(1), 10);
  EXPECT_EQ(get(5), 50);  // the slot of 1
  EXPECT_EQ(get(2), 20);
  EXPECT_EQ(get(1), 10);
  EXPECT_EQ(get(0), 0);  // an empty slot never answers for key 0
  EXPECT_EQ(filled, (std::vector<uint32_t>{1, 2, 5, 1, 0}));

  EXPECT_THROW(cache.Get(9, [](uint32_t) -> int { throw std::runtime_error("damaged"); }),
               std::runtime_error);
  EXPECT_EQ(get(9), 90);
  EXPECT_EQ(filled.back(), 9u);
}

}  // namespace
