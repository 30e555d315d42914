/*
 * Sorts points into a uniform grid's cells, numbers them cell by cell, and writes two sections:
 * the grid section of per-cell first ids and the geometry section of bit-packed offsets within
 * each cell. The returned order maps each id to its input point, so per-point data written
 * elsewhere must follow that order.
 */
#include "tools/index_writer/point_writer.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/index_writer/byte_writer.hpp"

namespace testsupport {

namespace {

// Coordinates outside the grid fall into the first or last cell of the axis.
uint32_t CellCoord(double v, double origin, double size, uint32_t count) {
  const double c = std::floor((v - origin) / size);
  return static_cast<uint32_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}

}  // namespace

Bytes GridBytes(const GridSpec& grid, const std::vector<uint32_t>& firstIds) {
  ByteWriter w;
  w.U32(grid.columns);
  w.U32(grid.rows);
  w.F64(grid.originX);
  w.F64(grid.originY);
  w.F64(grid.cellWidth);
  w.F64(grid.cellHeight);
  for (uint32_t f : firstIds)
    w.U32(f);
  return w.Take();
}

std::vector<size_t> AddPointFamily(ContainerWriter& out, const std::string& name,
                                   const GridSpec& grid, const std::vector<XY>& points,
                                   uint8_t bits) {
  auto cellOf = [&](const XY& p) {
    return CellCoord(p.x, grid.originX, grid.cellWidth, grid.columns) * grid.rows +
           CellCoord(p.y, grid.originY, grid.cellHeight, grid.rows);
  };
  std::vector<size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cellOf(points[a]) < cellOf(points[b]); });
  // Each cell is counted into slot c + 1, and the prefix sums leave firstIds[c] as cell c's first
  // id; counts 2, 0, 1 give 0, 2, 2, 3.
  std::vector<uint32_t> firstIds(uint64_t{grid.columns} * grid.rows + 1, 0);
  for (size_t i : order)
    ++firstIds[cellOf(points[i]) + 1];
  std::partial_sum(firstIds.begin(), firstIds.end(), firstIds.begin());

  // x takes bits / 2 bits and y the rest, so bits 9 gives x 4 bits and y 5 bits.
  const int half = bits / 2;
  const uint64_t m = (uint64_t{1} << half) - 1;
  const uint64_t yMax = (uint64_t{1} << (bits - half)) - 1;
  std::vector<uint8_t> area(std::max<size_t>(8, (points.size() * bits + 7) / 8), 0);
  for (size_t id = 0; id < order.size(); ++id) {
    const XY& p = points[order[id]];
    const uint32_t c = cellOf(p);
    // These recover the cell's lower corner from its column-major number.
    const double minX = grid.originX + (c / grid.rows) * grid.cellWidth;
    const double minY = grid.originY + (c % grid.rows) * grid.cellHeight;
    // Each offset is the point's fraction of the cell, rounded to m steps and capped at the
    // field's maximum.
    auto part = [&](double v, double lo, double size, uint64_t max) {
      return std::min<uint64_t>(max, std::llround(std::clamp((v - lo) / size, 0.0, 1.0) * m));
    };
    const uint64_t value =
        part(p.x, minX, grid.cellWidth, m) | part(p.y, minY, grid.cellHeight, yMax) << half;
    PutBits(area, id * bits, value, bits);
  }
  ByteWriter geometry;
  geometry.U32(static_cast<uint32_t>(points.size()));
  geometry.U8(bits);
  geometry.Append(area);
  out.Add(name + "_geometry", geometry.Take());
  out.Add(name + "_grid", GridBytes(grid, firstIds));
  return order;
}

}  // namespace testsupport
