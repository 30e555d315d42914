// A polygon ring of double points with its bounding box, and the
// point-in-polygon test of boundaries.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "lumora/offline/storage/geo/point_rect.hpp"

namespace kvist::geom {

namespace detail {

// Absolute tolerances in degrees: points closer than 1e-9 are equal, cross
// products below 1e-18 are zero.
struct DefEqualFloat {
  static bool EqualPoints(const Point& d) { return std::fabs(d.x) < 1e-9 && std::fabs(d.y) < 1e-9; }
  static bool IsZeroProduct(double v) { return std::fabs(v) < 1e-18; }
};

}  // namespace detail

class Region {
 public:
  void AddPoint(const Point& p) {
    m_points.push_back(p);
    m_rect.Add(p);
  }

  const std::vector<Point>& Points() const { return m_points; }
  const Rect& GetRect() const { return m_rect; }
  uint8_t Kind() const { return m_kind; }
  void SetKind(uint8_t kind) { m_kind = kind; }

  // Points on an edge or at a vertex count as inside.
  template <class Equal = detail::DefEqualFloat>
  bool Contains(const Point& q, Equal equal = {}) const {
    if (m_points.empty() || q.x < m_rect.minX || q.x > m_rect.maxX || q.y < m_rect.minY ||
        q.y > m_rect.maxY) {
      return false;
    }
    uint32_t right = 0;
    uint32_t left = 0;
    Point prev{m_points.back().x - q.x, m_points.back().y - q.y};
    for (const Point& v : m_points) {
      const Point cur{v.x - q.x, v.y - q.y};
      if (equal.EqualPoints(cur)) return true;
      const bool rc = (cur.y > 0) != (prev.y > 0);
      const bool lc = (cur.y < 0) != (prev.y < 0);
      if (rc || lc) {
        const double cp = cur.x * prev.y - cur.y * prev.x;
        if (!equal.IsZeroProduct(cp)) {
          const bool g = prev.y - cur.y > 0;
          if (rc && (cp > 0) == g) ++right;
          if (lc && (cp > 0) != g) ++left;
        }
      }
      prev = cur;
    }
    return right % 2 == 1 || left % 2 == 1;
  }

 private:
  std::vector<Point> m_points;
  Rect m_rect;
  uint8_t m_kind = 0;
};

// The polygons of one boundary record, in record order.
using MultiRegion = std::vector<Region>;

}  // namespace kvist::geom
