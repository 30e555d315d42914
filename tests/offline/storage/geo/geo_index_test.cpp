/*
 * Checks kvist::GeoIndex in both of its kinds, the trie and the interval index, along with the
 * interval index read on its own. MakeWorld places 3000 random boxes inside a one-by-one degree
 * box and files each id under the smallest grid cell that holds its box. The first test writes
 * that filing both ways into one container. It then checks every query against a scan of the filed
 * cells that the query's prefix cover relates to. The remaining tests check which kind a name
 * opens as, the errors for absent or damaged sections, and hand-written interval sections read
 * through the IntervalSection fixture.
 */
#include "lumora/offline/storage/geo/geo_index.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tools/index_writer/geo_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using kvist::Rect;
using testsupport::Box;
using testsupport::Bytes;
using testsupport::CellGrid;
using testsupport::ContainerWriter;
using testsupport::TempFile;

// Ids are kept in the order they are reported, duplicates included, so callers can compare the
// count with the size of the set.
std::vector<uint32_t> Query(const kvist::GeoIndex& index, const Rect& r) {
  std::vector<uint32_t> ids;
  index.ForEachInRect(r, [&](uint32_t id) { ids.push_back(id); });
  return ids;
}

// objects[id] is the true box of id, and filed pairs that id with its grid cell; both are built
// over the same world box as grid.
struct World {
  Box box{30, 50, 31, 51};
  CellGrid grid{box};
  std::vector<Box> objects;
  std::vector<testsupport::FiledId> filed;
};

// The fixed seed makes the world the same on every run. Every 50th id (60 of the 3000) gets boxes
// up to 20 times larger, up to 0.4, so some ids land in coarse cells. std::min clips each box at
// 31 and 51, so no box leaves the world.
World MakeWorld() {
  World w;
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> pos(0, 1), size(0, 0.02);
  for (uint32_t id = 0; id < 3000; ++id) {
    const double x = 30 + pos(rng), y = 50 + pos(rng);
    const double scale = id % 50 == 0 ? 20 : 1;
    const Box b{x, y, std::min(31.0, x + size(rng) * scale), std::min(51.0, y + size(rng) * scale)};
    w.objects.push_back(b);
    w.filed.push_back({w.grid.SmallestCellOf(b), id});
  }
  return w;
}

TEST(GeoIndex, BothKindsMatchAScanOfTheFiledCells) {
  const World w = MakeWorld();
  ContainerWriter c;
  testsupport::AddTrieGeoIndex(c, "t_geoindex", w.filed);
  testsupport::AddIntervalGeoIndex(c, "i_geoindex", w.grid, w.filed);
  TempFile f(c.Build());
  kvist::io::FilesContainerR container(f.Fd(), "n");
  const Rect box{30, 50, 31, 51};
  const kvist::GeoIndex trie(container, "t_geoindex", box);
  const kvist::GeoIndex interval(container, "i_geoindex", box);
  // Get() returns a variant, where alternative 0 is the trie and alternative 1 is the interval
  // index.
  ASSERT_EQ(trie.Get().index(), 0u);
  ASSERT_EQ(interval.Get().index(), 1u);
  kvist::covering::CellIdConverter_2x1 converter;
  converter.Init(box);
  // The cover cells and the filed cells are only comparable when the converter and the grid split
  // the box to the same depth.
  ASSERT_EQ(converter.Depth(), w.grid.Depth());

  // Positions run from 29.9 to 31.1, a little past the world on each side, so some queries only
  // partly overlap it; adding 20 moves y into 49.9 to 51.1.
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> pos(29.9, 31.1);
  for (double span : {0.001, 0.01, 0.1, 0.5}) {
    for (int round = 0; round < 40; ++round) {
      const double x = pos(rng), y = pos(rng) + 20;
      const Rect q{x, y, x + span, y + span};
      std::vector<testsupport::Cell> cover;
      // Only cells of type Prefix make up the cover that the expected sets are built from.
      for (const auto& [cell, type] : kvist::GetRectCellIds(q, converter, 32)) {
        if (type == kvist::TrieSearchType::Prefix) cover.push_back({cell.Code(), cell.Level()});
      }
      std::set<uint32_t> wantInterval, wantTrie;
      for (const auto& fid : w.filed) {
        const bool hit = std::any_of(cover.begin(), cover.end(), [&](const testsupport::Cell& c) {
          return CellGrid::Related(c, fid.cell);
        });
        if (!hit) continue;
        wantInterval.insert(fid.id);
        if (fid.cell.level > 0) wantTrie.insert(fid.id);  // the root key is never searched
      }
      // This cross-check ensures the cell scan misses no box that truly meets the query; extra ids
      // from coarse cells are allowed.
      for (uint32_t id = 0; id < w.objects.size(); ++id) {
        const Box& b = w.objects[id];
        const bool meets =
            !(b.minX > q.maxX || q.minX > b.maxX || b.minY > q.maxY || q.minY > b.maxY);
        if (meets) {
          EXPECT_TRUE(wantInterval.count(id)) << id;
        }
      }
      const auto gotInterval = Query(interval, q);
      const auto gotTrie = Query(trie, q);
      // Comparing the sets and also the sizes proves that no id is reported twice.
      EXPECT_EQ(std::set<uint32_t>(gotInterval.begin(), gotInterval.end()), wantInterval);
      EXPECT_EQ(gotInterval.size(), wantInterval.size());
      EXPECT_EQ(std::set<uint32_t>(gotTrie.begin(), gotTrie.end()), wantTrie);
      EXPECT_EQ(gotTrie.size(), wantTrie.size());
    }
  }
  // A rectangle wholly outside the world box must match nothing in either kind.
  EXPECT_TRUE(Query(trie, Rect{40, 40, 41, 41}).empty());
  EXPECT_TRUE(Query(interval, Rect{40, 40, 41, 41}).empty());
}

// Name a keeps the whole trie and also holds an interval section, and it opens as the trie. Name b
// loses b_ending and falls back to its interval section. Name c has no sections at all.
TEST(GeoIndex, KindIsChosenBySections) {
  ContainerWriter c;
  const std::vector<testsupport::FiledId> filed = {{{1, 1}, 7}};
  testsupport::AddTrieGeoIndex(c, "a", filed);
  c.Add("a", testsupport::IntervalIndexBytes({}, 1, 4, 1));
  testsupport::AddTrieGeoIndex(c, "b", filed);
  c.Remove("b_ending");
  c.Add("b", testsupport::IntervalIndexBytes({}, 1, 4, 1));
  testsupport::AddTrieGeoIndex(c, "d", filed);
  c.Add("d_topology", {1, 2, 3});  // present but unreadable
  TempFile f(c.Build());
  kvist::io::FilesContainerR container(f.Fd(), "n");
  const Rect box{0, 0, 1, 1};
  EXPECT_EQ(kvist::GeoIndex(container, "a", box).Get().index(), 0u);
  EXPECT_EQ(kvist::GeoIndex(container, "b", box).Get().index(), 1u);
  try {
    kvist::GeoIndex(container, "c", box);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Can't construct GeoIndex from input container");
  }
  // Damaged sections are an error of the file, not an empty index.
  EXPECT_THROW(kvist::GeoIndex(container, "d", box), kvist::CorruptedDataException);
}

// Key 2047 is 2^11 - 1, the largest 11-bit key, so a query over the whole box must still reach it.
// The ids are sorted because only membership is checked.
TEST(GeoIndex, IntervalsPastTheKeyLimitAreCut) {
  // Keys of 11 bits (one 3-bit level over 1-byte leaves) under a box of depth 12.
  ContainerWriter c;
  c.Add("g", testsupport::IntervalIndexBytes({{1, 10}, {5, 11}, {2047, 12}}, 1, 3, 1));
  TempFile f(c.Build());
  kvist::io::FilesContainerR container(f.Fd(), "n");
  const kvist::GeoIndex index(container, "g", Rect{30, 50, 31, 51});
  auto ids = Query(index, Rect{30, 50, 31, 51});
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{10, 11, 12}));
}

// The index holds a raw pointer to reader_, and reader_ reads through container_ from file_. The
// members are declared in that order, so they are destroyed in reverse, with the index going
// first.
class IntervalSection : public testing::Test {
 protected:
  void Open(const Bytes& section) {
    file_ = std::make_unique<TempFile>(ContainerWriter().Add("iv", section).Build());
    container_ = std::make_unique<kvist::io::FilesContainerR>(file_->Fd(), "n");
    reader_ = std::make_unique<kvist::io::CachedFileReader>(container_->GetFileReader("iv"));
    index_ = std::make_unique<kvist::IntervalIndex<kvist::io::CachedFileReader>>(reader_.get());
  }
  // The section's full size is passed as the bound for the walk.
  std::vector<uint32_t> Ids(uint64_t begin, uint64_t end) {
    std::vector<uint32_t> ids;
    auto fn = [&](uint32_t id) { ids.push_back(id); };
    index_->ForEach(fn, begin, end, reader_->Size());
    return ids;
  }
  std::unique_ptr<TempFile> file_;
  std::unique_ptr<kvist::io::FilesContainerR> container_;
  std::unique_ptr<kvist::io::CachedFileReader> reader_;
  std::unique_ptr<kvist::IntervalIndex<kvist::io::CachedFileReader>> index_;
};

TEST_F(IntervalSection, LeafIdsAreRunningSumsOfZigzagDeltas) {
  // One level of 3 bits over 1-byte keys; keys 5, 7, 9 with deltas +10, +3, -4.
  Open({0, 1,  3, 1, 16, 0, 0, 0, 22, 0, 0, 0, 25, 0, 0, 0,  // header, O[0..2]
        5, 20, 7, 6, 9,  7,                                  // leaf
        0, 0,  6});                                          // root: list form, child 0
  // The running sum of the deltas gives key 5 id 10, key 7 id 13 (10 + 3) and key 9 id 9 (13 - 4).
  EXPECT_EQ(Ids(6, 8), std::vector<uint32_t>{13});
  EXPECT_EQ(Ids(7, 20), (std::vector<uint32_t>{13, 9}));
  EXPECT_EQ(Ids(0, 4), std::vector<uint32_t>{});
}

TEST_F(IntervalSection, ListFormStopsAfterTheLastChild) {
  // Children 2 (a 2-byte leaf) and 5, whose size points far past the section.
  Open({0, 1, 3, 1, 16,   0,    0, 0, 18, 0, 0, 0, 25, 0, 0, 0,  // header, O[0..2]
        1, 2,                                                    // leaf of child 2: key 1, id 1
        0, 2, 2, 5, 0xFF, 0x7F, 0});                             // root
  // Leaf keys are child * 256 + key, so child 2's key 1 is 513. A range ending at 3 * 256 + 255
  // never reaches child 5, whose keys start at 1280.
  EXPECT_EQ(Ids(0, 3 * 256 + 255), std::vector<uint32_t>{1});
  // Reaching 5 * 256 forces child 5 to be read, and its size runs outside the section.
  EXPECT_THROW(Ids(0, 5 * 256), kvist::IOException);
}

TEST_F(IntervalSection, BitmapFormIgnoresChildrenPastTheLast) {
  // Bitmap with children 1 and 6 set; child 1 is a leaf, child 6 is never read.
  Open({0, 1,    3, 1,    16, 0, 0, 0, 18, 0, 0, 0, 23, 0, 0, 0,  // header, O[0..2]
        0, 2,                                                     // leaf: key 0, id 1
        1, 0x42, 2, 0x7F, 0});                                    // root: bitmap form
  // The range 256 to 511 covers only child 1's keys, so child 6 is never needed.
  EXPECT_EQ(Ids(256, 2 * 256 - 1), std::vector<uint32_t>{1});
}

TEST_F(IntervalSection, EmptyIndexReportsNothing) {
  Open({0, 0, 0, 0});
  // The range spans up to 2^63 - 1, and an index with no entries must still report nothing and
  // throw nothing.
  EXPECT_TRUE(Ids(0, ~uint64_t{0} >> 1).empty());
}

TEST_F(IntervalSection, DamagedHeadersAreRefused) {
  const std::vector<Bytes> damaged = {
      {0, 1, 2, 1, 12, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0},  // 2 bits per level
      {0, 1, 3, 5, 16, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0},  // 5 key bytes
      {0, 1, 3, 1, 16, 0, 0, 0, 99, 0, 0, 0, 16, 0, 0, 0},  // offsets not in order
      {0, 20, 8, 4},                                        // keys of 192 bits, and short
  };
  // Open builds the index, so each of these headers must be refused while it is being read.
  for (const Bytes& b : damaged)
    EXPECT_THROW(Open(b), kvist::IOException);
}

}  // namespace
