/*
 * Checks the grid index that maps ids to cells and points to cells, and the point vector that
 * decodes packed coordinates against that grid. Each test writes sections with the testsupport
 * writers into a temporary container file, opens it with FilesContainerR and loads the reader
 * under test from a named section. Ids are laid out column by column, so cell (x, y) has index x *
 * rows + y and owns ids from firstIds[index] up to firstIds[index + 1]. The point tests compare
 * decoded points with the written ones, allowing one quantisation step of error.
 */
#include "lumora/offline/storage/points/point_vector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "tools/index_writer/point_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using testsupport::ContainerWriter;
using testsupport::GridSpec;
using testsupport::TempFile;
using Cell = kvist::geom::PredictionIndex::Cell;

// Two columns and three rows with minimum corner (10, 20) and cells 0.5 wide and 0.25 high, so the
// grid spans x 10..11 and y 20..20.75.
const GridSpec kGrid{2, 3, 10, 20, 0.5, 0.25};

// The temp file is handed back through file rather than destroyed here, so it lives for the rest
// of the caller's scope; spec defaults to kGrid.
kvist::geom::PredictionIndex LoadGrid(const std::vector<uint32_t>& firstIds,
                                      std::unique_ptr<TempFile>& file,
                                      const GridSpec& spec = kGrid) {
  file = std::make_unique<TempFile>(
      ContainerWriter().Add("g", testsupport::GridBytes(spec, firstIds)).Build());
  kvist::io::FilesContainerR c(file->Fd(), "n");
  kvist::geom::PredictionIndex grid;
  grid.Load(c.GetFileReader("g"));
  return grid;
}

TEST(PredictionIndex, CellsOfIdsSkipEmptyCells) {
  std::unique_ptr<TempFile> file;
  // With these boundaries cell (0,0) holds ids 0-1, (0,1) is empty, (0,2) holds 2-4, (1,0) holds
  // 5-8, (1,1) is empty and (1,2) holds 9-11, so id 2 lands in (0,2), past the empty cell.
  const auto grid = LoadGrid({0, 2, 2, 5, 9, 9, 12}, file);
  EXPECT_EQ(grid.PredictCell(0), Cell(0, 0));
  EXPECT_EQ(grid.PredictCell(1), Cell(0, 0));
  EXPECT_EQ(grid.PredictCell(2), Cell(0, 2));
  EXPECT_EQ(grid.PredictCell(11), Cell(1, 2));
  EXPECT_EQ(grid.PredictCell(5), Cell(1, 0));  // cell index 3
  EXPECT_EQ(grid.GetBucket(4), Cell(2, 2));
  // Id 11 lies in cell (1,2), whose minimum corner is 10 + 1 * 0.5 = 10.5 by 20 + 2 * 0.25 = 20.5.
  EXPECT_EQ(grid.GetMinPoint(11).x, 10.5);
  EXPECT_EQ(grid.GetMinPoint(11).y, 20.5);
}

TEST(PredictionIndex, PointLookupsClampOrFold) {
  std::unique_ptr<TempFile> file;
  const auto grid = LoadGrid({0, 2, 2, 5, 9, 9, 12}, file);
  // Points outside the grid clamp to the nearest edge cell; for the NaN x the column is 0, and y
  // 20.3 gives row (20.3 - 20) / 0.25 = 1.2, so row 1.
  EXPECT_EQ(grid.CellByPointSafe({0, 0}), Cell(0, 0));
  EXPECT_EQ(grid.CellByPointSafe({99, 99}), Cell(1, 2));
  EXPECT_EQ(grid.CellByPointSafe({std::nan(""), 20.3}), Cell(0, 1));
  // For a point below and left of the grid this lookup gives column 2, outside the two real
  // columns, where the safe lookup clamps to (0,0).
  EXPECT_EQ(grid.CellByPointForDistance({9.0, 19.5}), Cell(2, 2));
}

TEST(PredictionIndex, PointsFarOutsideClampOntoTheNearestEdge) {
  std::unique_ptr<TempFile> file;
  const auto grid = LoadGrid({0, 2, 2, 5, 9, 9, 12}, file);
  const double inf = std::numeric_limits<double>::infinity();
  // Infinities and magnitudes of 1e12 and 1e300 must clamp like near points; x 10.7, for example,
  // gives column (10.7 - 10) / 0.5 = 1.4, so 1, while y -1e300 clamps to row 0.
  const struct {
    kvist::Point p;
    Cell cell;
  } cases[] = {
      {{inf, inf}, {1, 2}},           {{1e12, 1e12}, {1, 2}},   {{1e300, 20.3}, {1, 1}},
      {{-inf, -inf}, {0, 0}},         {{-1e12, -1e12}, {0, 0}}, {{10.7, -1e300}, {1, 0}},
      {{std::nan(""), 1e12}, {0, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grid.CellByPointSafe(c.p), c.cell) << c.p.x << " " << c.p.y;
  }
}

TEST(PredictionIndex, HugeRectanglesCoverTheWholeGrid) {
  std::unique_ptr<TempFile> file;
  const auto grid = LoadGrid({0, 2, 2, 5, 9, 9, 12}, file);
  const double inf = std::numeric_limits<double>::infinity();
  // Each rectangle covers the whole grid, so one id range comes back per column: column 0 covers
  // cells 0-2, ids [0,5), and column 1 covers cells 3-5, ids [5,12).
  for (const kvist::Rect& r :
       {kvist::Rect{-1e300, -1e300, 1e300, 1e300}, kvist::Rect{-inf, -inf, inf, inf},
        kvist::Rect{-1e12, -1e12, 1e12, 1e12}}) {
    std::vector<Cell> ranges;
    grid.ForEachImpl(r, [&](std::pair<uint32_t, uint32_t> range) { ranges.push_back(range); });
    EXPECT_EQ(ranges, (std::vector<Cell>{{0, 5}, {5, 12}})) << r.maxX;
  }
}

TEST(PredictionIndex, RectangleRangesPerColumn) {
  std::unique_ptr<TempFile> file;
  const auto grid = LoadGrid({0, 2, 2, 5, 9, 9, 12}, file);
  std::vector<Cell> ranges;
  auto collect = [&](std::pair<uint32_t, uint32_t> r) { ranges.push_back(r); };
  // X 10.1..10.9 spans columns 0 and 1, and y 20.3..20.7 spans rows 1.2 to 2.8, so rows 1-2;
  // column 0 then gives ids [2,5) and column 1 gives [9,12).
  grid.ForEachImpl(kvist::Rect{10.1, 20.3, 10.9, 20.7}, collect);
  EXPECT_EQ(ranges, (std::vector<Cell>{{2, 5}, {9, 12}}));
  ranges.clear();
  grid.ForEachImpl(kvist::Rect{0, 0, 1, 1}, collect);  // clamped onto the corner cell
  EXPECT_EQ(ranges, (std::vector<Cell>{{0, 2}}));
}

// Rings around a cell inside the grid or outside it visit every cell that
// holds ids once, at its Chebyshev distance, as a pass over all cells finds.
TEST(PredictionIndex, RingsVisitEachCellOnceAtItsDistance) {
  std::mt19937 rng(5);
  auto apart = [](uint32_t a, uint32_t b) { return a > b ? a - b : b - a; };
  for (int round = 0; round < 300; ++round) {
    // Grids of 1 to 9 columns and rows; about a third of the cells stay empty and the rest hold 1
    // to 4 ids.
    const uint32_t columns = 1 + rng() % 9, rows = 1 + rng() % 9;
    std::vector<uint32_t> firstIds{0};
    for (uint32_t c = 0; c < columns * rows; ++c)
      firstIds.push_back(firstIds.back() + (rng() % 3 == 0 ? 0 : 1 + rng() % 4));
    std::unique_ptr<TempFile> file;
    const auto grid = LoadGrid(firstIds, file, GridSpec{columns, rows, 0, 0, 1, 1});
    // The centre can lie up to 12 cells past the grid's far edges, so rings may start well away
    // from any cell.
    const Cell centre(rng() % (columns + 12), rng() % (rows + 12));
    // Nearest and farthest are taken over all cells, empty ones included, while want keeps only
    // the cells that hold ids.
    uint32_t nearest = UINT32_MAX, farthest = 0;
    std::map<Cell, uint32_t> want;  // the ring of each cell that holds ids
    for (uint32_t x = 0; x < columns; ++x) {
      for (uint32_t y = 0; y < rows; ++y) {
        const uint32_t ring = std::max(apart(x, centre.first), apart(y, centre.second));
        nearest = std::min(nearest, ring);
        farthest = std::max(farthest, ring);
        if (firstIds[x * rows + y] != firstIds[x * rows + y + 1]) want[{x, y}] = ring;
      }
    }
    ASSERT_EQ(grid.RingsFrom(centre), std::make_pair(nearest, farthest)) << round;
    std::map<Cell, uint32_t> got;
    // Going one ring past farthest checks that no cell is visited beyond the last ring.
    for (uint32_t ring = 0; ring <= farthest + 1; ++ring) {
      grid.ForEachCellInRing(centre, ring, [&](uint32_t first, uint32_t end, const Cell& cell) {
        EXPECT_TRUE(got.emplace(cell, ring).second) << round << " visited twice";
        EXPECT_EQ(first, firstIds[cell.first * rows + cell.second]) << round;
        EXPECT_EQ(end, firstIds[cell.first * rows + cell.second + 1]) << round;
      });
    }
    ASSERT_EQ(got, want) << round;
    // HoldsIds over ids 0..n-1 is true just when any id exists, and the range ending at n, one
    // past the last id, is refused.
    EXPECT_EQ(grid.HoldsIds(0, firstIds.back() - 1), firstIds.back() > 0) << round;
    EXPECT_FALSE(grid.HoldsIds(0, firstIds.back())) << round;
  }
  // Ranges that do not ascend leave ids without one cell of their own.
  std::unique_ptr<TempFile> file;
  // Cell 1 ends at 5 but cell 2 ends at 3, so these boundaries are not ascending.
  EXPECT_FALSE(LoadGrid({0, 5, 3, 6, 7, 8, 9}, file).HoldsIds(0, 1));
}

TEST(PredictionIndex, DamagedGridsAreRefused) {
  // A grid with zero columns, and one of 70000 by 70000 cells, which is 4.9 billion and more than
  // a uint32_t can count, must both throw on load.
  for (const GridSpec& g : {GridSpec{0, 3, 0, 0, 1, 1}, GridSpec{70000, 70000, 0, 0, 1, 1}}) {
    TempFile f(ContainerWriter().Add("g", testsupport::GridBytes(g, {0, 0})).Build());
    kvist::io::FilesContainerR c(f.Fd(), "n");
    kvist::geom::PredictionIndex grid;
    EXPECT_THROW(grid.Load(c.GetFileReader("g")), kvist::IOException);
  }
}

TEST(PointVector, TenBitValuesSpanTheCell) {
  // b = 10: h = 5, m = 31; values 0 and 1023 are the cell's corners.
  testsupport::ByteWriter geometry;
  // The section holds a 32-bit 2 and an 8-bit 10, then one 64-bit word whose low 10 bits are 0 and
  // whose next 10 bits are all ones.
  geometry.U32(2);
  geometry.U8(10);
  geometry.U64(0x3FFull << 10);
  ContainerWriter w;
  w.Add("p_geometry", geometry.Take())
      .Add("p_grid", testsupport::GridBytes(kGrid, {0, 2, 2, 2, 2, 2, 2}));
  TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  kvist::geom::PointVectorT points(c, "p");
  EXPECT_EQ(points.Get(0), (kvist::Point{10, 20}));
  EXPECT_EQ(points.Get(1), (kvist::Point{10.5, 20.25}));
  // Id 2 is one past the two stored points.
  EXPECT_THROW(points.Get(2), kvist::IOException);
}

class PointFamily : public testing::TestWithParam<int> {};

TEST_P(PointFamily, PointsAndRangesMatchTheWrittenPoints) {
  const uint8_t bits = static_cast<uint8_t>(GetParam());
  // Seven columns of 0.1 and five rows of 0.08 from (30, 50) span exactly the ranges the random
  // points are drawn from.
  const GridSpec grid{7, 5, 30, 50, 0.1, 0.08};
  std::mt19937 rng(bits);
  std::uniform_real_distribution<double> x(30, 30.7), y(50, 50.4);
  std::vector<testsupport::XY> pts(2000);
  for (auto& p : pts)
    p = {x(rng), y(rng)};
  ContainerWriter w;
  // order[id] is the index in pts of the point stored as id, so every comparison below goes
  // through it.
  const auto order = testsupport::AddPointFamily(w, ".c_poi", grid, pts, bits);
  TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  kvist::geom::PointVectorT points(c, ".c_poi");
  ASSERT_EQ(points.size(), pts.size());
  // Each axis gets half the bits, so the tolerance is one quantisation step: for bits = 10 it is
  // 0.1 / (2^5 - 1) = 0.1 / 31, about 0.0032.
  const double tolX = grid.cellWidth / ((1 << (bits / 2)) - 1);
  const double tolY = grid.cellHeight / ((1 << (bits / 2)) - 1);
  for (uint32_t id = 0; id < points.size(); ++id) {
    const kvist::Point p = points.Get(id);
    EXPECT_NEAR(p.x, pts[order[id]].x, tolX) << id;
    EXPECT_NEAR(p.y, pts[order[id]].y, tolY) << id;
  }
  // A cell read at once gives each of its points as a read per point does;
  // an id of another cell is refused.
  kvist::geom::PointVectorT::CellValues cell;
  size_t cells = 0;
  // The rectangle encloses the whole grid, so all 35 cells are visited, as checked after the loop.
  points.GetPredictionIndex().ForEachCell(
      kvist::Rect{29, 49, 31, 51}, [&](uint32_t first, uint32_t end, bool) {
        points.ReadCell(first, end, cell);
        ++cells;
        for (uint32_t id = first; id < end; ++id) {
          ASSERT_EQ(points.Get(id, cell), points.Get(id)) << id;
        }
        // first - 16 lies before this cell's first id and so belongs to another cell; the guard
        // keeps it from going below zero.
        if (first > 16 && end + 64 < points.size()) {
          EXPECT_THROW(points.Get(first - 16, cell), kvist::IOException);
        }
      });
  EXPECT_EQ(cells, size_t{grid.columns} * grid.rows);
  const kvist::Rect q{30.15, 50.1, 30.42, 50.3};
  std::vector<bool> inRange(pts.size());
  // The ranges may include ids outside q; the loop after only demands that every point inside q
  // was reached.
  points.GetPredictionIndex().ForEachImpl(q, [&](std::pair<uint32_t, uint32_t> r) {
    for (uint32_t id = r.first; id < r.second; ++id)
      inRange[id] = true;
  });
  for (uint32_t id = 0; id < pts.size(); ++id) {
    const auto& p = pts[order[id]];
    if (p.x >= q.minX && p.x <= q.maxX && p.y >= q.minY && p.y <= q.maxY) {
      EXPECT_TRUE(inRange[id]) << id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PointFamily, testing::Values(10, 21, 40, 57));

}  // namespace
