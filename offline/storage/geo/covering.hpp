// Covers a rectangle with a bounded number of quadtree cells, and turns the
// cells into key intervals (interval indexes) or trie searches (trie indexes).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "lumora/offline/storage/geo/cell_id_converter.hpp"
#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace kvist {

// The declared order ranks Prefix before Exact, so sorted pairs list a cell's prefix search ahead
// of an exact search of the same cell.
enum class TrieSearchType : int32_t { Prefix = 0, Exact = 1 };

}  // namespace kvist

namespace kvist::covering {

using Interval = std::pair<int64_t, int64_t>;
using Intervals = std::vector<Interval>;

namespace impl {

// Rectangles are closed here, so a cell that only touches the query at its border still counts as
// meeting it.
inline bool Meets(const Rect& c, const Rect& r) {
  return !(c.minX > r.maxX || r.minX > c.maxX || c.minY > r.maxY || r.minY > c.maxY);
}

inline bool Inside(const Rect& c, const Rect& r) {
  auto in = [](double v, double lo, double hi) { return lo <= v && v <= hi; };
  return in(c.minX, r.minX, r.maxX) && in(c.maxX, r.minX, r.maxX) && in(c.minY, r.minY, r.maxY) &&
         in(c.maxY, r.minY, r.maxY);
}

// The children of the cell that meet the rectangle, in child order.
template <class Converter>
int SplitCell(const CellId& cell, const Rect& r, const Converter& converter,
              std::array<std::pair<CellId, Rect>, 4>& out) {
  int n = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    const CellId child = cell.Child(k);
    const Rect bounds = converter.GetCellBounds(child);
    if (Meets(bounds, r)) out[n++] = {child, bounds};
  }
  return n;
}

// Appends the intervals of in to out in sorted order, joining half-open intervals that overlap or
// touch: [1, 3) and [3, 5) become [1, 5). Intervals already in out are never merged with.
inline void SortAndMergeIntervals(Intervals& in, Intervals& out) {
  std::sort(in.begin(), in.end());
  out.reserve(out.size() + in.size());
  const size_t first = out.size();
  for (const Interval& i : in) {
    if (out.size() > first && out.back().second >= i.first) {
      out.back().second = std::max(out.back().second, i.second);
    } else {
      out.push_back(i);
    }
  }
}

}  // namespace impl

template <class Converter, class Emit>
void CoverRect(Rect q, uint64_t maxCount, const Converter& converter, Emit&& emit) {
  const Rect& b = converter.Bounds();
  // Only the part of the query inside the index box is covered; nothing is emitted when the two do
  // not meet.
  const Rect r{std::max(q.minX, b.minX), std::max(q.minY, b.minY), std::min(q.maxX, b.maxX),
               std::min(q.maxY, b.maxY)};
  if (r.minX > r.maxX || r.minY > r.maxY) return;
  const uint8_t finest = static_cast<uint8_t>(converter.Depth() - 1);
  auto emitCell = [&](const CellId& c) {
    emit(c.Level() > finest ? c.AncestorAtLevel(finest) : c);
  };
  const CellId::GreaterLevelOrder order;
  util::buffer_vector<CellId, 2048> heap;
  // The heap pops the coarsest cell first, so cells are refined level by level while the count of
  // emitted plus pending cells stays below maxCount.
  heap.push_back(converter.Cover2PointsWithCell({r.minX, r.minY}, {r.maxX, r.maxY}));
  uint64_t emitted = 0;
  std::array<std::pair<CellId, Rect>, 4> children;
  while (!heap.empty() && heap.size() + emitted < maxCount) {
    std::pop_heap(heap.begin(), heap.end(), order);
    const CellId cell = heap.back();
    heap.pop_back();
    // The coarsest pending cell is already at the finest level, so every cell left is too. This
    // one is emitted here and the rest drain in the loop below.
    if (cell.Level() >= finest) {
      emitCell(cell);
      break;
    }
    const int n = impl::SplitCell(cell, r, converter, children);
    // Splitting would push the count past maxCount, so the cell is emitted whole and covers more
    // ground than the query.
    if (n + emitted + heap.size() > maxCount) {
      emitCell(cell);
      ++emitted;
      continue;
    }
    for (int i = 0; i < n; ++i) {
      // A child lying wholly inside the query needs no refinement; the others wait on the heap.
      if (impl::Inside(children[i].second, r)) {
        emitCell(children[i].first);
        ++emitted;
      } else {
        heap.push_back(children[i].first);
        std::push_heap(heap.begin(), heap.end(), order);
      }
    }
  }
  while (!heap.empty()) {
    CellId cell = heap[0];
    // Descending while only one child meets the query narrows the cell without adding to the
    // count.
    while (cell.Level() < finest && impl::SplitCell(cell, r, converter, children) == 1) {
      cell = children[0].first;
    }
    emitCell(cell);
    std::pop_heap(heap.begin(), heap.end(), order);
    heap.pop_back();
  }
}

// The key interval of the cell's subtree, then one key for each ancestor.
inline void AppendLowerLevels(CellId cell, uint8_t depth, Intervals& out) {
  if (cell.Level() >= depth) cell = cell.AncestorAtLevel(depth - 1);
  const auto z = static_cast<int64_t>(cell.ToInt64LevelZOrder(depth));
  // Pre-order numbering keeps a subtree's keys contiguous. At depth 3 the root has key 1 and spans
  // [1, 22), its 21 cells; its child 2 has key 12 and spans [12, 17).
  out.emplace_back(z, z + static_cast<int64_t>(CellId::SubtreeSize(depth - cell.Level())));
  // Each ancestor adds its own single key, so ids keyed at a coarser cell that holds this one are
  // found too.
  while (cell.Level() > 0) {
    cell = cell.Parent();
    const auto key = static_cast<int64_t>(cell.ToInt64LevelZOrder(depth));
    out.emplace_back(key, key + 1);
  }
}

template <class Converter>
void CoverRectAndAppendLowerLevels(const Rect& q, const Converter& converter, uint64_t maxCount,
                                   Intervals& out) {
  CoverRect(q, maxCount, converter,
            [&](const CellId& c) { AppendLowerLevels(c, converter.Depth(), out); });
}

}  // namespace kvist::covering

namespace kvist {

// Covering cells as prefix searches and all their ancestors as exact ones, sorted, unique.
template <class Converter>
std::vector<std::pair<covering::CellId, TrieSearchType>> GetRectCellIds(const Rect& q,
                                                                        const Converter& converter,
                                                                        uint64_t maxCount) {
  std::vector<std::pair<covering::CellId, TrieSearchType>> cells;
  covering::CoverRect(q, maxCount, converter, [&](const covering::CellId& c) {
    // A prefix search on a covering cell reaches its whole subtree, so its ancestors only need
    // exact matches.
    cells.emplace_back(c, TrieSearchType::Prefix);
    for (covering::CellId a = c; a.Level() > 0;) {
      a = a.Parent();
      cells.emplace_back(a, TrieSearchType::Exact);
    }
  });
  // Covering cells share ancestors; sorting and unique leave each pair once.
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

}  // namespace kvist
