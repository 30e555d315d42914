#include "offline/engine/forward/set_cache.hpp"

#include <gtest/gtest.h>

namespace {

using search::SearchSet;
using search::SetCache;

const SearchSet::Key kParis{U"paris", 1, true, 0, false};

// A set found empty in one tile says nothing of another tile, nor of a key
// that differs in any part.
TEST(SetCache, EmptySetsAreKnownPerTileAndWholeKey) {
  SetCache cache;
  SetCache::Share a(cache), b(cache);
  EXPECT_FALSE(a.KnownEmpty(kParis));
  a.AddEmpty(kParis);
  EXPECT_TRUE(a.KnownEmpty(kParis));
  EXPECT_FALSE(b.KnownEmpty(kParis));
  const SearchSet::Key others[] = {{U"pari", 1, true, 0, false},
                                   {U"paris", 2, true, 0, false},
                                   {U"paris", 1, false, 0, false},
                                   {U"paris", 1, true, 1, false},
                                   {U"paris", 1, true, 0, true}};
  for (const auto& other : others)
    EXPECT_FALSE(a.KnownEmpty(other)) << static_cast<int>(other.predicate);
}

TEST(SetCache, SetsAreKeptPerTileUntilTheTileGoes) {
  SetCache cache;
  SetCache::Share a(cache);
  {
    SetCache::Share b(cache);
    b.Put(kParis, nullptr, 100);
    EXPECT_TRUE(b.Find(kParis));
    EXPECT_FALSE(a.Find(kParis));
    EXPECT_EQ(a.SetBytes(), 100u);
  }
  EXPECT_EQ(a.SetBytes(), 0u);
}

}  // namespace
