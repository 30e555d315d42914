#include "lumora/offline/storage/util/shared_lru_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Cache = kvist::SharedLRUCache<int, std::shared_ptr<int>>;

std::shared_ptr<int> Value(int v) {
  return std::make_shared<int>(v);
}

TEST(SharedLRUCache, UsersKeepTheirKeysApart) {
  auto cache = std::make_shared<Cache>(8, 1000);
  Cache::Share a(cache), b(cache);
  EXPECT_NE(a.User(), b.User());
  a.Put(1, Value(10), 1);
  EXPECT_FALSE(b.Find(1));
  b.Put(1, Value(20), 1);
  EXPECT_EQ(**a.Find(1), 10);
  EXPECT_EQ(**b.Find(1), 20);
}

// The bound holds for all users together, the least recent entry of any
// user dropped first; a user's entries and their weight go with it, and
// values stay alive for whoever holds them.
TEST(SharedLRUCache, OneBoundForAllUsersAndEntriesGoWithTheirUser) {
  auto cache = std::make_shared<Cache>(3, 100);
  Cache::Share a(cache);
  std::shared_ptr<int> held;
  {
    Cache::Share b(cache);
    a.Put(1, Value(1), 30);
    b.Put(1, Value(2), 30);
    EXPECT_TRUE(a.Find(1));  // b's entry is now the least recent
    a.Put(2, Value(3), 50);  // 110 > 100: drops b's
    EXPECT_FALSE(b.Find(1));
    EXPECT_EQ(a.Weight(), 80u);
    b.Put(2, Value(4), 10);
    held = *b.Find(2);
    EXPECT_EQ(a.Weight(), 90u);
  }
  EXPECT_EQ(a.Weight(), 80u);
  EXPECT_EQ(*held, 4);
  Cache::Share c(cache);  // a later user never meets a gone one's keys
  EXPECT_FALSE(c.Find(2));
  EXPECT_TRUE(a.Find(1) && a.Find(2));
}

// Users on their own threads, as the tiles of one front: every value found
// is the one its user put, and the bound holds throughout.
TEST(SharedLRUCache, UsersOnManyThreads) {
  auto cache = std::make_shared<Cache>(64, 64 * 8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      Cache::Share share(cache);
      for (int i = 0; i < 2000; ++i) {
        const int key = i % 50;
        if (auto found = share.Find(key)) {
          EXPECT_EQ(**found, t * 1000 + key);
        } else {
          share.Put(key, Value(t * 1000 + key), 8);
        }
        EXPECT_LE(share.Weight(), 64u * 8u);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(Cache::Share(cache).Weight(), 0u);
}

}  // namespace
