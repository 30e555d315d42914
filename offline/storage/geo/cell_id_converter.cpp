/*
 * Maps points of an index box onto a grid of 2^depth fine units per side, and onto quadtree cells
 * whose finest level is depth - 1, each spanning two by two units. Init must run first:
 * CalculateDepth stores the bounds and picks the depth, then the unit size follows. Every
 * conversion below reads that state, and cell codes put x in even bits and y in odd bits.
 */
#include "lumora/offline/storage/geo/cell_id_converter.hpp"

#include <cmath>

#include "lumora/offline/storage/util/log.hpp"
#include "lumora/offline/storage/util/saturate.hpp"

namespace kvist::covering {

namespace {

uint64_t Interleave(uint32_t x, uint32_t y) {
  uint64_t code = 0;
  for (int i = 0; i < 32; ++i) {
    code |= uint64_t{(x >> i) & 1u} << (2 * i);
    code |= uint64_t{(y >> i) & 1u} << (2 * i + 1);
  }
  return code;
}

uint32_t EvenBits(uint64_t code) {
  uint32_t v = 0;
  for (int i = 0; i < 32; ++i)
    v |= static_cast<uint32_t>((code >> (2 * i)) & 1) << i;
  return v;
}

}  // namespace

void CellIdConverterBase::CalculateDepth(const Rect& bounds) {
  m_bounds = bounds;
  const double qy = (bounds.maxY - bounds.minY) / 180.0;
  const double qx = (bounds.maxX - bounds.minX) / 360.0;
  const double r = qy > qx ? qy : qx;
  // This is the base-2 logarithm of the larger box side as a share of the globe, scaled. A
  // whole-globe box gives log2(800000) ≈ 19.6, which rounds to depth 20.
  double l = std::log(r * 800000.0) / 0.6931471805599453;
  l += l > 0 ? 0.5 : -0.5;
  const auto v = static_cast<uint8_t>(util::TruncateSaturated<int32_t>(l));
  // Keeping the depth between 1 and 31 keeps the finest level depth - 1 non-negative and 2^depth
  // within 32 bits.
  SetDepth(v >= 31 ? 31 : (v == 0 ? 1 : v));
}

void CellIdConverterBase::SetDepth(uint8_t depth) {
  m_depth = depth;
  m_unitsPerSide = uint32_t{1} << depth;
  utils::Log(utils::Log::Silent) << "Depth level : " << static_cast<int>(depth);
}

void CellIdConverterBase::Init(const Rect& bounds) {
  CalculateDepth(bounds);
  SetUnitSize((bounds.maxX - bounds.minX) / m_unitsPerSide,
              (bounds.maxY - bounds.minY) / m_unitsPerSide);
}

CellId CellIdConverterBase::ToCellId(const Point& p) const {
  uint32_t fx = util::TruncateLow32((p.x - m_bounds.minX) / m_unitWidth);
  uint32_t fy = util::TruncateLow32((p.y - m_bounds.minY) / m_unitHeight);
  fx = std::min(fx, m_unitsPerSide - 1);
  fy = std::min(fy, m_unitsPerSide - 1);
  // Dropping one bit per axis gives a finest-level cell two units wide. With depth 3, units (5, 2)
  // become (2, 1), which is code 6 at level 2.
  return {Interleave(fx >> 1, fy >> 1), static_cast<uint8_t>(m_depth - 1)};
}

CellId CellIdConverterBase::Cover2PointsWithCell(const Point& a, const Point& b) const {
  CellId ca = ToCellId(a);
  CellId cb = ToCellId(b);
  while (!(ca == cb)) {
    ca = ca.Parent();
    cb = cb.Parent();
  }
  return ca;
}

CellRect CellIdConverterBase::GetCellRect(const CellId& cell) const {
  const uint32_t x = EvenBits(cell.Code());
  const uint32_t y = EvenBits(cell.Code() >> 1);
  // s is the number of fine-unit bits below the cell's level, and upper edges are exclusive. So at
  // depth 3, level 2 code 6 spans units x 4 to 6 and y 2 to 4.
  const int s = m_depth - cell.Level();
  return {x << s, y << s, (x + 1) << s, (y + 1) << s};
}

Rect CellIdConverterBase::GetCellBounds(const CellId& cell) const {
  const CellRect r = GetCellRect(cell);
  return {m_bounds.minX + r.x0 * m_unitWidth, m_bounds.minY + r.y0 * m_unitHeight,
          m_bounds.minX + r.x1 * m_unitWidth, m_bounds.minY + r.y1 * m_unitHeight};
}

}  // namespace kvist::covering
