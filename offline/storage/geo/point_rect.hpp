// Points and axis-aligned rectangles; x is longitude and y latitude in degrees.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kvist {

template <class T>
struct PointT {
  T x{};
  T y{};
  friend bool operator==(const PointT&, const PointT&) = default;
};

using Point = PointT<double>;
// A point of the integer grid of a point coder.
using PointU = PointT<uint32_t>;

struct Rect {
  double minX = std::numeric_limits<double>::max();
  double minY = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  double maxY = std::numeric_limits<double>::lowest();

  bool IsEmpty() const { return minX > maxX || minY > maxY; }
  // Points on the border are inside.
  bool Contains(const Point& p) const {
    return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY;
  }
  void Add(const Point& p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kvist
