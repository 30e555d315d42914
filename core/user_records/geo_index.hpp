// Grid index of the user-record layers: the values in each grid cell, so
// that what lies in a small block of cells around a point is found fast.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "lumora/model/geo_utils.hpp"

namespace lumora::search {

// Cells ordered by x, then y.
struct PointILess {
  bool operator()(const PointI& a, const PointI& b) const {
    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
  }
};

template <typename Value>
class GeoIndex {
 public:
  using Cells = std::map<PointI, std::vector<Value>, PointILess>;

  // Appends `value` to the cell's list.
  void add(const PointI& cell, const Value& value) { cells_[cell].push_back(value); }

  // Drops `value` from the cell; a cell left empty goes.
  void remove(const PointI& cell, const Value& value) {
    auto position = cells_.find(cell);
    if (position == cells_.end()) return;
    std::erase(position->second, value);
    if (position->second.empty()) cells_.erase(position);
  }

  // Calls `visit` with each value whose cell lies at most `radius` cells from
  // `center` on both axes: cells by x, then y; within a cell in insertion
  // order. Each column costs one search, however full the column is.
  template <typename Visit>
  void forEachNear(const PointI& center, int32_t radius, Visit visit) const {
    const auto [minX, maxX] = span(center.x, radius);
    const auto [minY, maxY] = span(center.y, radius);
    for (int64_t x = minX; x <= maxX; ++x) {
      const PointI from{static_cast<int32_t>(x), minY};
      for (auto position = cells_.lower_bound(from);
           position != cells_.end() && position->first.x == x && position->first.y <= maxY;
           ++position) {
        for (const Value& value : position->second)
          visit(value);
      }
    }
  }

  void clear() { cells_.clear(); }
  const Cells& cells() const { return cells_; }

 private:
  // [c - radius, c + radius] within the int32 range.
  static std::pair<int32_t, int32_t> span(int32_t c, int32_t radius) {
    constexpr int64_t kMin = INT32_MIN;
    constexpr int64_t kMax = INT32_MAX;
    return {static_cast<int32_t>(std::max<int64_t>(kMin, int64_t{c} - radius)),
            static_cast<int32_t>(std::min<int64_t>(kMax, int64_t{c} + radius))};
  }

  Cells cells_;
};

}  // namespace lumora::search
