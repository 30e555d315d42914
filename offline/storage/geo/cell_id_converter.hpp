// Maps coordinates of an index box to quadtree cells; the depth follows the box size.
#pragma once

#include <array>
#include <cstdint>

#include "lumora/offline/storage/geo/cell_id.hpp"
#include "lumora/offline/storage/geo/point_rect.hpp"

namespace kvist::covering {

struct CellRect {
  uint32_t x0, y0, x1, y1;
};

class CellIdConverterBase {
 public:
  // Stores the bounds and sets the depth from their size.
  void CalculateDepth(const Rect& bounds);
  void SetDepth(uint8_t depth);
  void SetUnitSize(double width, double height) {
    m_unitWidth = width;
    m_unitHeight = height;
  }
  // CalculateDepth, then the fine unit size from the bounds.
  void Init(const Rect& bounds);

  const Rect& Bounds() const { return m_bounds; }
  uint8_t Depth() const { return m_depth; }

  CellId ToCellId(const Point& p) const;
  CellId Cover2PointsWithCell(const Point& a, const Point& b) const;
  CellRect GetCellRect(const CellId& cell) const;
  Rect GetCellBounds(const CellId& cell) const;

 private:
  Rect m_bounds;
  double m_unitWidth = 0;
  double m_unitHeight = 0;
  uint32_t m_unitsPerSide = 0;
  uint8_t m_depth = 0;
};

class CellIdConverter_2x1 : public CellIdConverterBase {};

}  // namespace kvist::covering
