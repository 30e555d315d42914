/*
 * Tests the covering code of the geo storage. CellIdConverter_2x1 picks a depth from a bounding
 * box and maps points to cells. CellId keys number cells in pre-order, and interval lists of keys
 * are merged. Rectangles are covered by cells within a budget, or listed as per-level cell ids
 * with a search type. Converter() initialises a converter over the given bounds, and every
 * covering call below works through it. The random test checks the budget and that each sampled
 * point's finest cell lies under some returned cell.
 */
#include "lumora/offline/storage/geo/covering.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

using kvist::Rect;
using kvist::covering::CellId;
using kvist::covering::CellIdConverter_2x1;
using kvist::covering::Intervals;

CellIdConverter_2x1 Converter(const Rect& bounds) {
  CellIdConverter_2x1 c;
  c.Init(bounds);
  return c;
}

TEST(CellIdConverter, DepthFollowsTheBoxSize) {
  // Each case pairs a box with its expected depth: 20 for the whole globe, 12 for a 1° box and 31
  // for a very small box. A box with zero width or zero height gets depth 1.
  const std::pair<Rect, int> cases[] = {
      {{-180, -90, 180, 90}, 20},   {{0, 0, 1, 1}, 12}, {{30, 50, 31, 51}, 12},
      {{0, 0, 0.0003, 0.0001}, 31}, {{0, 0, 0, 0}, 1},  {{0, 0, 0.0004, 0}, 1},
  };
  for (const auto& [bounds, depth] : cases) {
    CellIdConverter_2x1 c;
    c.CalculateDepth(bounds);
    EXPECT_EQ(c.Depth(), depth) << bounds.maxX;
  }
}

TEST(CellId, DigitTextAndLevelZOrderKeys) {
  // Code 6 at level 2 is written in base 4 as "12", one digit per level. The root has no digits.
  EXPECT_EQ(CellId(6, 2).ToString(), "12");
  EXPECT_EQ(CellId::Root().ToString(), "");
  // With depth 3 the keys number cells in pre-order: the root is 1, and child 0 takes 2 with its
  // children 3 to 6, so child 1 is 7. Its children are 8 to 11, which makes code 6 (child 2 of
  // child 1) key 10.
  EXPECT_EQ(CellId::Root().ToInt64LevelZOrder(3), 1u);
  EXPECT_EQ(CellId(1, 1).ToInt64LevelZOrder(3), 7u);
  EXPECT_EQ(CellId(6, 2).ToInt64LevelZOrder(3), 10u);
  // Even the deepest cell at depth 31 keeps its key below 2^61.
  EXPECT_LT(CellId((uint64_t{1} << 60) - 1, 30).ToInt64LevelZOrder(31), uint64_t{1} << 61);
  Intervals out;
  kvist::covering::AppendLowerLevels(CellId(1, 1), 3, out);
  // Gives the half-open interval [7, 12), which is cell 7 with its four children, plus [1, 2) for
  // the root above it.
  EXPECT_EQ(out, (Intervals{{7, 12}, {1, 2}}));
}

TEST(CellId, PreOrderKeysNumberEveryCellOnce) {
  const uint8_t depth = 4;
  std::vector<uint64_t> keys;
  for (uint8_t level = 0; level < depth; ++level) {
    // Every cell on levels 0 to 3 (1 + 4 + 16 + 64 = 85 cells) is listed. Once sorted, the keys
    // must be exactly 1 to 85, so no key is skipped or repeated.
    for (uint64_t code = 0; code < (uint64_t{1} << (2 * level)); ++code) {
      keys.push_back(CellId(code, level).ToInt64LevelZOrder(depth));
    }
  }
  std::sort(keys.begin(), keys.end());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(keys[i], i + 1);
}

TEST(Covering, MergesOverlappingAndTouchingIntervals) {
  Intervals in = {{1, 2}, {7, 12}, {1, 2}, {12, 17}};
  Intervals out;
  // The duplicate [1, 2) collapses to one interval, and [7, 12) and [12, 17) touch at 12, so they
  // merge into [7, 17).
  kvist::covering::impl::SortAndMergeIntervals(in, out);
  EXPECT_EQ(out, (Intervals{{1, 2}, {7, 17}}));
}

TEST(Covering, WholeBoxIsTheFourTopCells) {
  const auto c = Converter({0, 0, 16, 16});
  std::vector<CellId> cells;
  // A rectangle equal to the bounds is covered by the four level-1 cells.
  kvist::covering::CoverRect(Rect{0, 0, 16, 16}, 32, c,
                             [&](const CellId& id) { cells.push_back(id); });
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(cells, (std::vector<CellId>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  Intervals raw;
  kvist::covering::CoverRectAndAppendLowerLevels(Rect{0, 0, 16, 16}, c, 32, raw);
  // Eight intervals: each of the four cells adds its own subtree and the root above it, and these
  // are not merged here.
  EXPECT_EQ(raw.size(), 8u);
}

TEST(Covering, TouchingTheMaximumCornerGivesTheLastFinestCell) {
  const auto c = Converter({0, 0, 16, 16});
  // A rectangle touching the bounds only at the corner (16, 16) gives one id per level. The last
  // is the finest cell with the highest code, because the top-right cell comes last in z-order.
  const auto ids = kvist::GetRectCellIds(Rect{16, 16, 20, 20}, c, 32);
  ASSERT_EQ(ids.size(), static_cast<size_t>(c.Depth()));
  const CellId finest = ids.back().first;
  EXPECT_EQ(finest.Level(), c.Depth() - 1);
  EXPECT_EQ(finest.Code(), (uint64_t{1} << (2 * finest.Level())) - 1);
  // Only the finest cell is searched by prefix; every coarser ancestor is matched exactly.
  EXPECT_EQ(ids.back().second, kvist::TrieSearchType::Prefix);
  for (size_t i = 0; i + 1 < ids.size(); ++i)
    EXPECT_EQ(ids[i].second, kvist::TrieSearchType::Exact);
}

TEST(Covering, OutsideTheBoundsGivesNothing) {
  const auto c = Converter({0, 0, 16, 16});
  EXPECT_TRUE(kvist::GetRectCellIds(Rect{20, 20, 30, 30}, c, 32).empty());
  Intervals raw;
  kvist::covering::CoverRectAndAppendLowerLevels(Rect{-5, 0, -1, 3}, c, 32, raw);
  EXPECT_TRUE(raw.empty());
}

// The covering must stay within its budget and hold every point of the rectangle.
TEST(Covering, BudgetIsKeptAndEveryPointIsCovered) {
  // Random rectangles may reach 0.1° past the bounds on each side. Probes sit on a 101-step grid
  // inside each rectangle, and probes outside the converter's bounds are skipped.
  const auto c = Converter({10, 40, 11.5, 41});
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> x(9.9, 11.6), y(39.9, 41.1);
  for (int round = 0; round < 300; ++round) {
    double x0 = x(rng), x1 = x(rng), y0 = y(rng), y1 = y(rng);
    const Rect q{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const uint64_t budget = 1 + rng() % 32;
    std::vector<CellId> cells;
    kvist::covering::CoverRect(q, budget, c, [&](const CellId& id) { cells.push_back(id); });
    EXPECT_LE(cells.size(), budget);
    for (int probe = 0; probe < 20; ++probe) {
      const kvist::Point p{q.minX + (q.maxX - q.minX) * (rng() % 101) / 100.0,
                           q.minY + (q.maxY - q.minY) * (rng() % 101) / 100.0};
      if (p.x < 10 || p.x > 11.5 || p.y < 40 || p.y > 41) continue;
      const CellId finest = c.ToCellId(p);
      const bool covered = std::any_of(cells.begin(), cells.end(), [&](const CellId& cell) {
        // A probe counts as covered when its finest cell's ancestor, at the level of some returned
        // cell, is that cell.
        return finest.AncestorAtLevel(cell.Level()) == cell;
      });
      EXPECT_TRUE(covered) << round;
    }
  }
}

TEST(Covering, AncestorsAreListedOnce) {
  const auto c = Converter({0, 0, 16, 16});
  const auto ids = kvist::GetRectCellIds(Rect{3, 3, 13, 13}, c, 32);
  // Strictly increasing ids mean no cell is listed twice, and the root comes first as an exact
  // match.
  for (size_t i = 0; i + 1 < ids.size(); ++i)
    EXPECT_TRUE(ids[i] < ids[i + 1]);
  EXPECT_EQ(ids.front(), std::make_pair(CellId::Root(), kvist::TrieSearchType::Exact));
}

}  // namespace
