// Damaged boundary tiles: every one is an error of the tile, never a crash,
// a hang or an out-of-bounds read.
#include <gtest/gtest.h>

#include <functional>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "tests/offline/engine/context/boundary_fixture.hpp"
#include "tools/index_writer/strings_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using search::AdmBoundariesContext;
using search::kNoId;
using search::Type;
using testsupport::Bytes;
using testsupport::ContainerWriter;
using testsupport::PackedArrayBytes;

// Builds the fixture's tile with identity order and a Trie index. Each case damages its own fresh
// copy.
ContainerWriter GoodTile() {
  ContainerWriter out;
  testsupport::AddBoundaryTile(out,
                               fixture::Tile(fixture::Identity(), testsupport::GeoIndexKind::Trie));
  return out;
}

// Opens the tile and runs every lookup of the context over it.
void OpenAndUse(const Bytes& bytes) {
  testsupport::TempFile file(bytes);
  AdmBoundariesContext ctx(file.Fd(), "t");
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j)
      ctx.GetRankedPlace({10.0 + i * 0.05, 50.0 + j * 0.05});
  }
  for (uint32_t id = 0; id < ctx.PlacesCount(); ++id) {
    search::SearchResult::Item item;
    item.id = id;
    // The matched place is the next id, wrapping to 0 after the last one, so each place is merged
    // with another.
    item.place = (id + 1) % ctx.PlacesCount();
    ctx.GetParents(Type::Place, item);
    ctx.GetCenter(Type::Place, id);
    ctx.GetRegion(id);
  }
}

uint32_t BoundaryValue(uint32_t id, bool weak) {
  // The id is doubled and the low bit marks a weak filing. For example, the id n + 5 = 13 gives
  // 26, or 27 when weak.
  return 2 * id + (weak ? 1 : 0);
}

// The whole tile filed under one finest cell holding (10.5, 50.5) with the given values.
void FileOnly(ContainerWriter& out, std::vector<uint32_t> values) {
  // Every value is filed under the single finest cell that holds (10.5, 50.5), so the grid walk in
  // OpenAndUse is sure to reach it.
  const testsupport::CellGrid grid({10, 50, 11, 51});
  std::vector<testsupport::FiledId> filed;
  for (uint32_t v : values)
    filed.push_back({grid.CellOf(10.5, 50.5), v});
  testsupport::AddTrieGeoIndex(out, ".c_adm_polygons_geoindex", filed);
}

TEST(HostileBoundaryTile, DamagedSectionsAreErrors) {
  const uint32_t n = fixture::kPlaceCount;
  const struct {
    const char* what;
    std::function<void(ContainerWriter&)> damage;
  } cases[] = {
      {"missing types", [](ContainerWriter& w) { w.Remove(".c_adm_polygons_types"); }},
      {"missing meta", [](ContainerWriter& w) { w.Remove(".c_meta"); }},
      {"ranks one short",
       [&](ContainerWriter& w) {
         // Seven ranks are written for eight places.
         w.Add(".c_adm_polygons_ranks",
               testsupport::U32ArrayBytes(std::vector<uint32_t>(n - 1, 1)));
       }},
      {"place map count",
       [&](ContainerWriter& w) {
         // Nine parent entries are written for eight places.
         w.Add(".c_place_place_map", PackedArrayBytes(std::vector<uint32_t>(n + 1, 0), 4));
       }},
      {"place map width",
       [&](ContainerWriter& w) {
         // Per the case's label, byte 4 sets an oversized width. The 64 appended bytes keep a
         // short buffer from being the cause of the error.
         Bytes b = PackedArrayBytes(std::vector<uint32_t>(n, 0), 4);
         b[4] = 40;
         b.resize(b.size() + 64);
         w.Add(".c_place_place_map", b);
       }},
      {"packed bytes short",
       [&](ContainerWriter& w) {
         // Eight values of 5 bits fill exactly 5 data bytes, so dropping the last byte leaves the
         // array short.
         Bytes b = PackedArrayBytes(std::vector<uint32_t>(n, 3), 5);
         b.pop_back();
         w.Add(".c_adm_polygons_types", b);
       }},
      {"packed header short",
       [](ContainerWriter& w) {
         // Two bytes in all, fewer than the header that the width case above writes into.
         w.Add(".c_adm_polygons_types", {8, 0});
       }},
      {"parent beyond the places",
       [&](ContainerWriter& w) {
         // Parents are stored plus one, with 0 meaning none. Here n + 1 names id 8, one past the
         // last place.
         std::vector<uint32_t> parents(n, 0);
         parents[3] = n + 1;
         w.Add(".c_place_place_map", PackedArrayBytes(parents, 4));
       }},
      {"names count",
       [&](ContainerWriter& w) {
         // Two names are written for eight places.
         testsupport::AddStrings(w, ".c_adm_polygons_names", {"a", "b"});
       }},
      {"geo index id beyond the places",
       [&](ContainerWriter& w) { FileOnly(w, {BoundaryValue(n + 5, false)}); }},
      {"weak id beyond the places",
       [&](ContainerWriter& w) { FileOnly(w, {BoundaryValue(n + 5, true)}); }},
      {"region records cut short",
       [](ContainerWriter& w) {
         w.Add(".c_adm_polygons_geometry", {0x80, 0x80});
       }},
      {"geo index leaf damaged",
       [](ContainerWriter& w) {
         w.Add(".c_adm_polygons_geoindex_leafs", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
       }},
      {"names trie damaged",
       [](ContainerWriter& w) {
         w.Add(".c_adm_polygons_search_topology", {1, 2, 3});
       }},
  };
  // Each exception may come from the constructor or from any lookup that OpenAndUse makes.
  for (const auto& c : cases) {
    ContainerWriter w = GoodTile();
    c.damage(w);
    EXPECT_THROW(OpenAndUse(w.Build()), kvist::exception) << c.what;
  }
}

TEST(HostileBoundaryTile, TruncatedFilesAreErrors) {
  const Bytes whole = GoodTile().Build();
  // Prefixes of the good file are taken at 61-byte steps, starting with the empty file; the whole
  // file itself is not tried.
  for (size_t size = 0; size < whole.size(); size += 61) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(OpenAndUse(cut), kvist::exception) << size;
  }
}

TEST(HostileBoundaryTile, GeoIndexOfNeitherKindIsRefused) {
  ContainerWriter w = GoodTile();
  w.Remove(".c_adm_polygons_geoindex_topology");
  // This refusal is a std::invalid_argument rather than a kvist::exception.
  EXPECT_THROW(OpenAndUse(w.Build()), std::invalid_argument);
}

TEST(HostileBoundaryTile, MissingNamesTrieLeavesTheIndexEmpty) {
  ContainerWriter w = GoodTile();
  // Only the names trie is removed; the geo index and the records are left intact.
  w.Remove(".c_adm_polygons_search_leafs");
  testsupport::TempFile file(w.Build());
  AdmBoundariesContext ctx(file.Fd(), "t");
  EXPECT_TRUE(ctx.GetNamesIndex().IsEmpty());
  // Point lookup does not depend on the names trie.
  EXPECT_EQ(ctx.GetRankedPlace({10.37, 50.66}), fixture::kDistrict);
}

TEST(HostileBoundaryTile, CyclicPlaceMapsEndEveryWalk) {
  const uint32_t n = fixture::kPlaceCount;
  // Country -> region -> county -> town -> district -> country, the rest on themselves.
  std::vector<uint32_t> parents(n);
  // Stored plus one, i + 1 makes each place its own parent.
  for (uint32_t i = 0; i < n; ++i)
    parents[i] = i + 1;
  // The first five places get parent (i + 4) % 5. For example, i = 0 is stored as 5, which names
  // the district.
  for (uint32_t i = 0; i < 5; ++i)
    parents[i] = (i + 4) % 5 + 1;
  ContainerWriter w = GoodTile();
  w.Add(".c_place_place_map", PackedArrayBytes(parents, 4));
  {
    testsupport::TempFile file(w.Build());
    AdmBoundariesContext ctx(file.Fd(), "t");
    // Every candidate is an ancestor of every other: the first one answers.
    EXPECT_NE(ctx.GetRankedPlace({10.37, 50.66}), kNoId);
    // The ward has rank 0 and is its own parent, so the walk stops with no ranked answer.
    EXPECT_EQ(ctx.GetRankedParent(fixture::kWard), kNoId);  // its own parent, unranked
    search::SearchResult::Item item;
    item.id = fixture::kDistrict;
    // Country, region, town and district are the ranked members of the cycle; the county has rank
    // 0.
    EXPECT_EQ(ctx.GetParents(Type::Place, item).size(), 4u);  // each ranked place once
  }
  // A cycle without a ranked place: no ranked parent.
  w.Add(".c_adm_polygons_ranks", testsupport::U32ArrayBytes(std::vector<uint32_t>(n, 0)));
  testsupport::TempFile file(w.Build());
  AdmBoundariesContext ctx(file.Fd(), "t");
  for (uint32_t id = 0; id < n; ++id)
    EXPECT_EQ(ctx.GetRankedParent(id), kNoId) << id;
  // The district's point is now held only by unranked places.
  EXPECT_EQ(ctx.GetRankedPlace({10.37, 50.66}), kNoId);
}

TEST(HostileBoundaryTile, LongParentChainsEndAtTheFirstRepeat) {
  // Place i's parent is i - 1; only place 0 is ranked.
  constexpr uint32_t kChain = 20000;
  testsupport::BoundaryTileSpec spec{
      fixture::Meta(), {}, testsupport::GeoIndexKind::Trie, 2, enginekeys::EnginePlaceNameWords()};
  for (uint32_t i = 0; i < kChain; ++i) {
    // Place i has parent i - 1, and only place 0 has a rank and a polygon.
    spec.places.push_back({std::nullopt,
                           i == 0 ? testsupport::kNoParent : i - 1,
                           i == 0 ? 1u : 0u,
                           1,
                           {10.5, 50.5},
                           {}});
  }
  spec.places[0].polygons = {fixture::Square(10.1, 50.1, 10.9, 50.9)};
  ContainerWriter w;
  testsupport::AddBoundaryTile(w, spec);
  {
    testsupport::TempFile file(w.Build());
    AdmBoundariesContext ctx(file.Fd(), "t");
    // The walk climbs all 19,999 steps back to place 0.
    EXPECT_EQ(ctx.GetRankedParent(kChain - 1), 0u);
    search::SearchResult::Item item;
    item.id = kChain - 1;
    EXPECT_EQ(ctx.GetParents(Type::Place, item).size(), 1u);
  }
  // Closing the chain into a ring without the ranked place: no ranked parent.
  std::vector<uint32_t> parents(kChain);
  // The vector starts at zero, so place 0 keeps no parent.
  for (uint32_t i = 1; i < kChain; ++i)
    parents[i] = i;     // parent i - 1, stored plus one
  // Place 1 now points to 19999, closing the ring 1 to 19999 and leaving place 0 outside it.
  parents[1] = kChain;  // place 1's parent is the last place
  // 15 bits hold values up to 32767, which covers kChain.
  w.Add(".c_place_place_map", PackedArrayBytes(parents, 15));
  testsupport::TempFile file(w.Build());
  AdmBoundariesContext ctx(file.Fd(), "t");
  EXPECT_EQ(ctx.GetRankedParent(kChain - 1), kNoId);
  // Place 0 has no parent at all.
  EXPECT_EQ(ctx.GetRankedParent(0), kNoId);
}

}  // namespace
