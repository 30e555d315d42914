#include "lumora/offline/storage/util/lru_cache.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Cache = kvist::LRUCache<uint32_t, std::shared_ptr<int>>;

// Finds the key, or puts it in with its own number as value.
bool Hit(Cache& cache, uint32_t key) {
  if (cache.find(key)) return true;
  cache.put(key, std::make_shared<int>(static_cast<int>(key)));
  return false;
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
  std::shared_ptr<int> held = *cache.find(7);
  EXPECT_EQ(*held, 7);
  Hit(cache, 8);
  EXPECT_EQ(*held, 7);
  EXPECT_EQ(held.use_count(), 1);
}

// Weights bound the cache as the count does, least recent first; entries
// dropped for the count take their weight with them.
TEST(LRUCache, WeightsBoundTheCacheLeastRecentFirst) {
  Cache cache(3, 100);
  auto put = [&](uint32_t key, size_t weight) {
    cache.put(key, std::make_shared<int>(static_cast<int>(key)), weight);
  };
  put(1, 40);
  put(2, 40);
  EXPECT_TRUE(Hit(cache, 1));
  put(3, 40);  // 120 > 100: drops 2
  EXPECT_EQ(cache.weight(), 80u);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(cache.find(2));
  put(2, 10);
  EXPECT_EQ(cache.weight(), 90u);
  put(4, 5);  // the count drops 1, the least recent
  EXPECT_EQ(cache.weight(), 55u);
  EXPECT_FALSE(cache.find(1));
  put(4, 45);  // a key put again takes its new weight and value
  EXPECT_EQ(cache.weight(), 95u);
  EXPECT_EQ(cache.size(), 3u);
  put(5, 500);  // heavier than the bound: nothing is kept, itself included
  EXPECT_EQ(cache.weight(), 0u);
  EXPECT_EQ(cache.size(), 0u);
}

TEST(LRUCache, EraseIfDropsTheMatchingKeysAndTheirWeight) {
  Cache cache(10, 1000);
  for (uint32_t k = 0; k < 6; ++k)
    cache.put(k, std::make_shared<int>(static_cast<int>(k)), k + 1);
  cache.eraseIf([](uint32_t key) { return key % 2 == 0; });
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.weight(), 2u + 4u + 6u);
  for (uint32_t k = 0; k < 6; ++k)
    EXPECT_EQ(cache.find(k) != nullptr, k % 2 == 1) << k;
  // The recency list lost the erased keys too: filling up drops 1, the oldest left.
  for (uint32_t k = 10; k < 18; ++k)
    cache.put(k, nullptr);
  EXPECT_EQ(cache.size(), 10u);
  EXPECT_FALSE(cache.find(1));
  EXPECT_TRUE(cache.find(5));
}

}  // namespace
