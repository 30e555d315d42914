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

// What weigh() records bounds the cache as the count does, least recent
// first; entries dropped for the count take their weight with them.
TEST(LRUCache, WeightsBoundTheCacheLeastRecentFirst) {
  Cache cache(3, 100);
  auto add = [&](uint32_t key, size_t weight) {
    Hit(cache, key);
    cache.weigh(key, weight);
  };
  add(1, 40);
  add(2, 40);
  EXPECT_TRUE(Hit(cache, 1));
  add(3, 40);  // 120 > 100: drops 2
  EXPECT_EQ(cache.weight(), 80u);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(Hit(cache, 2));  // the count drops nothing yet: 3 entries
  cache.weigh(2, 10);
  EXPECT_EQ(cache.weight(), 90u);
  add(4, 5);  // the count drops 1, the least recent
  EXPECT_EQ(cache.weight(), 55u);
  EXPECT_FALSE(Hit(cache, 1));
  cache.weigh(1, 0);  // the count dropped 3
  EXPECT_EQ(cache.weight(), 15u);
  add(5, 500);  // heavier than the bound: nothing is kept, itself included
  EXPECT_EQ(cache.weight(), 0u);
  EXPECT_EQ(cache.size(), 0u);
  cache.weigh(5, 1);  // a key no longer there records nothing
  EXPECT_EQ(cache.weight(), 0u);
}

}  // namespace
