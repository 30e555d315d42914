// The cells under which the writer files a place, worked out by hand.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/offline/engine/context/boundary_fixture.hpp"

namespace {

using testsupport::Box;
using testsupport::CellGrid;

// (column, row, level, value) of a filed cell.
using Filed = std::tuple<uint64_t, uint64_t, int, uint32_t>;

std::set<Filed> Decode(const std::vector<testsupport::FiledId>& filed) {
  std::set<Filed> out;
  for (const auto& f : filed) {
    uint64_t col = 0, row = 0;
    for (int b = 0; b < f.cell.level; ++b) {
      col |= (f.cell.code >> (2 * b) & 1) << b;
      row |= (f.cell.code >> (2 * b + 1) & 1) << b;
    }
    out.insert({col, row, f.cell.level, f.id});
  }
  return out;
}

TEST(BoundaryCells, WholeCellsInsideAndCrossedCellsAtTheDeepestLevel) {
  // Cells of level 3 are 0.125 degrees; the square's edges at 10.3 / 10.7 cross
  // columns and rows 2 and 5, and columns and rows 3 and 4 lie wholly inside.
  const Box bounds{10, 50, 11, 51};
  testsupport::BoundaryPlace square{
      "s", testsupport::kNoParent, 1, 2, {10.5, 50.5}, {fixture::Square(10.3, 50.3, 10.7, 50.7)}};
  const std::vector<testsupport::BoundaryPlace> places = {{}, square};
  std::set<Filed> want;
  for (uint64_t c = 2; c <= 5; ++c) {
    for (uint64_t r = 2; r <= 5; ++r) {
      const bool whole = c >= 3 && c <= 4 && r >= 3 && r <= 4;
      want.insert({c, r, 3, whole ? 2u : 3u});  // place 1: 2 whole, 3 partly covered
    }
  }
  EXPECT_EQ(Decode(testsupport::FileBoundaryCells(CellGrid(bounds), bounds, places, 2)), want);
}

TEST(BoundaryCells, AnExcludedHoleIsNotFiledWhole) {
  // The hole covers columns and rows 3 and 4 exactly, so they are crossed, not whole.
  const Box bounds{10, 50, 11, 51};
  testsupport::BoundaryPlace ring{"r",
                                  testsupport::kNoParent,
                                  1,
                                  2,
                                  {10.5, 50.5},
                                  {fixture::Square(10.375, 50.375, 10.625, 50.625, 1),
                                   fixture::Square(10.3, 50.3, 10.7, 50.7)}};
  for (const auto& [col, row, level, value] :
       Decode(testsupport::FileBoundaryCells(CellGrid(bounds), bounds, {ring}, 2))) {
    EXPECT_EQ(level, 3);
    EXPECT_EQ(value, 1u) << col << " " << row;
  }
}

}  // namespace
