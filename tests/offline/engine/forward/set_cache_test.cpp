#include "lumora/offline/engine/forward/set_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/place_cells.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using search::SearchSet;
using search::SetCache;
using search::SetPtr;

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

class SetCacheSets : public ::testing::Test {
 protected:
  SetCacheSets() : tiles(enginetest::AddressTile(enginetest::CityPoints())) {}

  // The loaded street set of what was typed, with its key.
  std::pair<SearchSet::Key, SetCache::KeptSet> Street(const std::string& typed) {
    tiles.Context().GetTokenizer().Set(typed);
    auto set = std::make_shared<search::addr::StreetSet>(0, tiles.Context());
    set->Load();
    return {set->GetCacheKey(), set};
  }

  enginetest::Tiles tiles;
};

TEST_F(SetCacheSets, SetsAreKeptPerTileUntilTheTileGoes) {
  SetCache cache;
  SetCache::Share a(cache);
  const auto [key, set] = Street("oak");
  {
    SetCache::Share b(cache);
    EXPECT_EQ(b.Put(key, set), set);
    EXPECT_EQ(b.Find(key), set);
    EXPECT_FALSE(a.Find(key));
    EXPECT_GT(a.SetBytes(), set->HeldBytes());
  }
  EXPECT_EQ(a.SetBytes(), 0u);
}

// The prefixes of a word being typed find the same streets once only that
// word begins with them: their keys share one set, which counts once against
// the bytes the cache may hold.
TEST_F(SetCacheSets, EqualContentsAreKeptOnce) {
  const auto [mai, first] = Street("mai");
  const auto [main, same] = Street("main");
  ASSERT_NE(mai, main);
  ASSERT_EQ(first->Ids().values, same->Ids().values);
  const size_t weight = sizeof(search::addr::StreetSet) + first->HeldBytes();
  SetCache cache(SetCache::kSets, weight + weight / 2);
  SetCache::Share share(cache);
  EXPECT_EQ(share.Put(mai, first), first);
  EXPECT_EQ(share.Put(main, same), first);
  EXPECT_EQ(share.Find(mai), first);
  EXPECT_EQ(share.Find(main), first);
}

// With room for one set, a new content drops the old one: the keys that
// found the old one miss, though the keys themselves are kept.
TEST_F(SetCacheSets, KeysOfADroppedContentMiss) {
  SetCache cache(1);
  SetCache::Share share(cache);
  const auto [mai, first] = Street("mai");
  const auto [oak, other] = Street("oak");
  share.Put(mai, first);
  share.Put(oak, other);
  EXPECT_FALSE(share.Find(mai));
  EXPECT_EQ(share.Find(oak), other);
  // Put again, the old content is kept anew under its key.
  EXPECT_EQ(share.Put(mai, first), first);
  EXPECT_EQ(share.Find(mai), first);
  EXPECT_FALSE(share.Find(oak));
}

// The cells of a place set serve the ids it found, in its tile, and count
// against the bytes the cache holds: a set of a later token that shares those
// ids finds them; a set that loaded the same places anew builds its own.
TEST_F(SetCacheSets, PlaceCellsServeTheIdsTheyWereBuiltFor) {
  auto places = [&] {
    tiles.Context().GetTokenizer().Set("berlin");
    auto set = std::make_shared<search::addr::PlaceSet>(0, tiles.Context());
    set->Load();
    return set;
  };
  const auto berlin = places();
  const auto cells = std::make_shared<const search::addr::PlaceCells>(*berlin, tiles.Context());
  ASSERT_FALSE(cells->Cells().empty());
  SetCache cache;
  SetCache::Share a(cache), b(cache);
  a.PutCells(*berlin, cells, cells->Bytes());
  EXPECT_EQ(a.FindCells(*berlin), cells);
  EXPECT_EQ(a.SetBytes(), cells->Bytes());
  const auto sharing = berlin->MakeFor(1);
  sharing->ShareFound(*berlin);
  EXPECT_EQ(a.FindCells(*sharing), cells);
  EXPECT_FALSE(b.FindCells(*berlin));
  EXPECT_FALSE(a.FindCells(*places()));
}

}  // namespace
