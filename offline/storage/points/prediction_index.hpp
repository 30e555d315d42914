// The uniform grid of a point family: objects are numbered cell by cell
// (column-major) and the grid records where each cell's ids begin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "lumora/offline/storage/geo/point_rect.hpp"
#include "lumora/offline/storage/io/file_reader.hpp"
#include "lumora/offline/storage/io/sub_reader.hpp"

namespace kvist::geom {

class PredictionIndex {
 public:
  using Cell = std::pair<uint32_t, uint32_t>;

  void Load(const io::SubReader<io::FileReader>& section);

  double CellWidth() const { return m_cellWidth; }
  double CellHeight() const { return m_cellHeight; }

  // (column, row) of the cell holding the id.
  Cell PredictCell(uint32_t id) const;
  // The cell of an id and the ids [first, end) that share it, so that a walk
  // over ascending ids looks a cell up once. An id outside the ranges the grid
  // records (a damaged grid) shares its cell with no other id.
  struct Span {
    Cell cell;
    uint32_t first = 0;
    uint32_t end = 0;
  };
  Span CellSpan(uint32_t id) const;
  // Lower-left corner of the id's cell.
  Point GetMinPoint(uint32_t id) const;
  // Unclamped cell distances from the origin, for approximate distances.
  Cell CellByPointForDistance(const Point& p) const;
  // The cell of the point, clamped into the grid.
  Cell CellByPointSafe(const Point& p) const;
  // (cell index, first id of that cell).
  Cell GetBucket(uint32_t id) const;

  uint64_t CellCount() const { return uint64_t{m_columns} * m_rows; }
  // (columns, rows).
  Cell Dimensions() const { return {m_columns, m_rows}; }
  // Whether the ids [lowest, highest] each lie in exactly one cell: the grid's
  // ranges ascend and hold both.
  bool HoldsIds(uint32_t lowest, uint32_t highest) const {
    return m_ascending && m_firstIds.front() <= lowest && highest < m_firstIds.back();
  }
  // The Chebyshev distances, in cells, from a cell (possibly outside the
  // grid) to the nearest and to the farthest cell of the grid.
  std::pair<uint32_t, uint32_t> RingsFrom(const Cell& centre) const;
  // Calls fn(first, end, cell) for each cell holding ids at Chebyshev
  // distance `radius` from the centre.
  template <class Fn>
  void ForEachCellInRing(const Cell& centre, uint32_t radius, Fn&& fn) const {
    const int64_t cx = centre.first;
    const int64_t cy = centre.second;
    const int64_t r = radius;
    auto visit = [&](int64_t x, int64_t y) {
      if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return;
      const uint64_t c = static_cast<uint64_t>(x) * m_rows + static_cast<uint64_t>(y);
      if (m_firstIds[c] != m_firstIds[c + 1])
        fn(m_firstIds[c], m_firstIds[c + 1],
           Cell{static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
    };
    if (r == 0) return visit(cx, cy);
    // The ring's two columns whole, then its two rows between them, each
    // clipped to the grid.
    const int64_t yLow = std::max<int64_t>(cy - r, 0);
    const int64_t yHigh = std::min<int64_t>(cy + r, int64_t{m_rows} - 1);
    for (const int64_t x : {cx - r, cx + r})
      if (x >= 0 && x < m_columns)
        for (int64_t y = yLow; y <= yHigh; ++y)
          visit(x, y);
    const int64_t xLow = std::max<int64_t>(cx - r + 1, 0);
    const int64_t xHigh = std::min<int64_t>(cx + r - 1, int64_t{m_columns} - 1);
    for (const int64_t y : {cy - r, cy + r})
      if (y >= 0 && y < m_rows)
        for (int64_t x = xLow; x <= xHigh; ++x)
          visit(x, y);
  }

  // Calls fn once per overlapped column with the half-open id range of its overlapped rows.
  template <class Fn>
  void ForEachImpl(const Rect& r, Fn&& fn) const {
    const Block b = Overlapped(r);
    for (uint64_t k = b.firstColumn; k <= b.lastColumn; ++k) {
      fn(std::make_pair(m_firstIds[k * m_rows + b.firstRow],
                        m_firstIds[k * m_rows + b.lastRow + 1]));
    }
  }

  // Whether the rectangle meets the grid: a point lies in its cell, so no
  // point lies outside the cells.
  bool Meets(const Rect& r) const {
    return r.minX <= m_originX + m_columns * m_cellWidth && m_originX <= r.maxX &&
           r.minY <= m_originY + m_rows * m_cellHeight && m_originY <= r.maxY;
  }

  // How many cells a rectangle that meets the grid overlaps, held ids or not.
  uint64_t CellsOverlapping(const Rect& r) const {
    const Block b = Overlapped(r);
    return (b.lastColumn - b.firstColumn + 1) * (uint64_t{b.lastRow} - b.firstRow + 1);
  }

  // Calls fn(first, end, inside) once per overlapped cell that holds points,
  // in id order, with the cell's half-open id range and whether the cell lies
  // in the rectangle: a point is stored as its cell's corner plus at most the
  // cell's size, so then every point of the cell does too. A rectangle that
  // misses the grid is clamped onto its edge cells: ask Meets first.
  template <class Fn>
  void ForEachCell(const Rect& r, Fn&& fn) const {
    const Block b = Overlapped(r);
    for (uint64_t k = b.firstColumn; k <= b.lastColumn; ++k) {
      // The corner as GetMinPoint computes it.
      const double x = static_cast<double>(k) * m_cellWidth + m_originX;
      const bool columnInside = r.minX <= x && x + m_cellWidth <= r.maxX;
      for (uint64_t row = b.firstRow; row <= b.lastRow; ++row) {
        const uint64_t c = k * m_rows + row;
        if (m_firstIds[c] == m_firstIds[c + 1]) continue;
        const double y = static_cast<double>(row) * m_cellHeight + m_originY;
        fn(m_firstIds[c], m_firstIds[c + 1],
           columnInside && r.minY <= y && y + m_cellHeight <= r.maxY);
      }
    }
  }

 private:
  // The columns and rows of the cells a rectangle overlaps, clamped into the grid.
  struct Block {
    uint64_t firstColumn;
    uint64_t lastColumn;
    uint32_t firstRow;
    uint32_t lastRow;
  };
  Block Overlapped(const Rect& r) const {
    const Cell a = CellByPointSafe({r.minX, r.maxY});
    const Cell z = CellByPointSafe({r.maxX, r.minY});
    return {std::min(a.first, z.first), std::max(a.first, z.first), std::min(a.second, z.second),
            std::max(a.second, z.second)};
  }
  uint32_t CellIndex(uint32_t id) const;

  bool m_ascending = false;
  uint32_t m_columns = 0;
  uint32_t m_rows = 0;
  double m_originX = 0;
  double m_originY = 0;
  double m_cellWidth = 0;
  double m_cellHeight = 0;
  std::vector<uint32_t> m_firstIds;
};

}  // namespace kvist::geom
