#include "offline/storage/util/lru_cache.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Cache = kvist::LRUCache<uint32_t, std::shared_ptr<int>>;

bool Hit(Cache& cache, uint32_t key) {
  auto [slot, found] = cache.get(key);
  if (!found) slot = std::make_shared<int>(static_cast<int>(key));
  return found;
}

TEST(LRUCache, EvictsTheLeastRecentlyUsed) {
  Cache cache(2);
  EXPECT_FALSE(Hit(cache, 1));
  EXPECT_FALSE(Hit(cache, 2));
  EXPECT_TRUE(Hit(cache, 1));
  EXPECT_FALSE(Hit(cache, 3));  // evicts 2
  EXPECT_FALSE(Hit(cache, 2));  // evicts 1
  EXPECT_TRUE(Hit(cache, 3));
  EXPECT_FALSE(Hit(cache, 1));
  EXPECT_EQ(cache.size(), 2u);
}

TEST(LRUCache, KeyUsedAgainSurvivesAFullRound) {
  Cache cache(256);
  for (uint32_t k = 0; k < 256; ++k)
    Hit(cache, k);
  EXPECT_TRUE(Hit(cache, 0));
  Hit(cache, 256);  // evicts 1, the least recent now
  EXPECT_TRUE(Hit(cache, 0));
  EXPECT_FALSE(Hit(cache, 1));
}

TEST(LRUCache, HitReturnsTheStoredValueAndEvictedValuesStayAliveForHolders) {
  Cache cache(1);
  Hit(cache, 7);
  std::shared_ptr<int> held = cache.get(7).first;
  EXPECT_EQ(*held, 7);
  Hit(cache, 8);
  EXPECT_EQ(*held, 7);
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
