#include "lumora/offline/engine/forward/place_cells.hpp"

#include <algorithm>
#include <utility>

#include "lumora/offline/storage/util/radix_sort.hpp"

namespace search::addr {

namespace {

using idset::ErrorsOf;
using idset::IdOf;

// The union of the boxes of the polygons after the last excluding ring.
kvist::Rect PlaceBox(const kvist::geom::MultiRegion& region) {
  kvist::Rect box;
  for (auto it = region.rbegin(); it != region.rend(); ++it) {
    if (it->Kind() & 1) break;
    const kvist::Rect& r = it->GetRect();
    if (r.IsEmpty()) continue;
    box.Add({r.minX, r.minY});
    box.Add({r.maxX, r.maxY});
  }
  return box;
}

// A cell in the box of a place, and whether wholly.
struct BoxCell {
  uint32_t first;
  uint32_t end;
  uint32_t inBox;
};

}  // namespace

PlaceCells::PlaceCells(const FinalSet& places, const SearchContextAddr& context) {
  const auto& grid = context.GetPoints().GetPredictionIndex();
  uint64_t boxCells = 0;
  for (const idset::IdValue p : places.Ids().values) {
    const kvist::Rect box = PlaceBox(*context.GetParent().GetRegion(IdOf(p)));
    // A box that misses the grid holds no point; clamped, it would land on edge cells.
    if (box.IsEmpty() || !grid.Meets(box)) continue;
    m_places.push_back({p, box});
    boxCells = std::min(boxCells + grid.CellsOverlapping(box), kMaxBoxCells + 1);
  }
  std::sort(m_places.begin(), m_places.end(), [](const Place& a, const Place& b) {
    return std::pair(ErrorsOf(a.place), IdOf(a.place)) <
           std::pair(ErrorsOf(b.place), IdOf(b.place));
  });
  m_byCell = boxCells <= kMaxBoxCells;
  if (!m_byCell) {
    for (uint32_t b = 0; b < m_places.size(); ++b)
      m_inBox.push_back(2 * b);
    return;
  }
  std::vector<BoxCell> byCell;
  byCell.reserve(boxCells);
  for (uint32_t b = 0; b < m_places.size(); ++b) {
    grid.ForEachCell(m_places[b].box, [&](uint32_t first, uint32_t end, bool inside) {
      byCell.push_back({first, end, 2 * b + (inside ? 1 : 0)});
    });
  }
  // A thousand places of a short prefix cover tens of thousands of cells;
  // each cell's boxes stay in the boxes' order.
  kvist::util::RadixSortBy<4>(
      byCell, [](const BoxCell& c, int i) { return static_cast<uint8_t>(c.first >> (8 * i)); });
  m_inBox.reserve(byCell.size());
  for (const BoxCell& c : byCell) {
    if (m_cells.empty() || m_cells.back().first != c.first) {
      const auto at = static_cast<uint32_t>(m_inBox.size());
      m_cells.push_back({c.first, c.end, at, at});
    }
    m_inBox.push_back(c.inBox);
    ++m_cells.back().to;
  }
}

std::optional<PlaceCells::Cell> PlaceCells::Find(uint32_t first, uint32_t end) const {
  if (!m_byCell) {
    const auto boxes = static_cast<uint32_t>(m_inBox.size());
    return boxes == 0 ? std::nullopt : std::optional<Cell>({first, end, 0, boxes});
  }
  // A walk visits far more cells outside the boxes than in them.
  if (m_cells.empty() || first < m_cells.front().first || first > m_cells.back().first)
    return std::nullopt;
  const auto it = std::lower_bound(m_cells.begin(), m_cells.end(), first,
                                   [](const Cell& c, uint32_t id) { return c.first < id; });
  if (it == m_cells.end() || it->first != first) return std::nullopt;
  return *it;
}

size_t PlaceCells::Bytes() const {
  return sizeof(*this) + m_places.capacity() * sizeof(Place) + m_cells.capacity() * sizeof(Cell) +
         m_inBox.capacity() * sizeof(uint32_t);
}

}  // namespace search::addr
