// The boxes of a place set's places by grid cell of an address tile: for a
// point of a cell, the places it may lie in, best first. Built once per place
// set, it serves every walk and join that meets the set, keystroke after
// keystroke, while the set cache keeps it. Where filing every box under
// every cell it overlaps would cost more than a stated bound, each point
// meets the boxes themselves, best first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lumora/offline/engine/context/id_set.hpp"
#include "lumora/offline/engine/context/search_context_addr.hpp"
#include "lumora/offline/engine/forward/search_set.hpp"
#include "lumora/offline/storage/geo/point_rect.hpp"

namespace search::addr {

class PlaceCells {
 public:
  // The most (box, cell) pairs filed: the cells each box overlaps, clipped
  // to the grid, added up. A short prefix in a generated region of 1.6
  // million points files at most about 15,000 (810 places, most of them a
  // few cells wide); a damaged or hostile tile whose hundreds of places each
  // cover the whole grid would cost places times cells in time and memory,
  // keystroke after keystroke once the cells outgrow the set cache. At the
  // bound a first keystroke took about 30 ms and 6 MiB of heap on the
  // benchmark machine. Past it each point is tested against the boxes, best
  // first, up to the first that holds it: one box where they cover the grid.
  static constexpr uint64_t kMaxBoxCells = uint64_t{1} << 18;

  // A place of the set with the box of its polygons.
  struct Place {
    idset::IdValue place;
    kvist::Rect box;
  };
  // A cell holding ids, [first, end), in some place's box; its boxes are
  // m_inBox[from, to).
  struct Cell {
    uint32_t first;
    uint32_t end;
    uint32_t from;
    uint32_t to;
  };

  PlaceCells(const FinalSet& places, const SearchContextAddr& context);

  // Whether the boxes are filed by cell; if not, every point meets every box.
  bool ByCell() const { return m_byCell; }
  // The cells in id order; none when not filed by cell.
  std::span<const Cell> Cells() const { return m_cells; }
  // The grid cell of the ids [first, end) with the boxes that may hold its
  // points; none when no box meets it.
  std::optional<Cell> Find(uint32_t first, uint32_t end) const;
  // The value, of the cell, with the best place whose box holds its point:
  // fewest typos added up, then the first place; none when no box holds it.
  // pointOf(id) gives the point, asked only for cells on a box's edge.
  template <class PointOf>
  std::optional<WithPlacesSet::CombinedValue> Best(idset::IdValue v, const Cell& cell,
                                                   PointOf&& pointOf) const;
  size_t Bytes() const;

 private:
  bool m_byCell = true;
  std::vector<Place> m_places;  // by fewest typos, then place
  std::vector<Cell> m_cells;
  std::vector<uint32_t> m_inBox;  // a place's index, doubled, plus one when wholly inside
};

template <class PointOf>
std::optional<WithPlacesSet::CombinedValue> PlaceCells::Best(idset::IdValue v, const Cell& cell,
                                                             PointOf&& pointOf) const {
  using idset::ErrorsOf;
  using idset::IdOf;
  std::optional<WithPlacesSet::CombinedValue> best;
  for (uint32_t k = cell.from; k < cell.to; ++k) {
    const Place& place = m_places[m_inBox[k] >> 1];
    if ((m_inBox[k] & 1) == 0 && !place.box.Contains(pointOf(IdOf(v)))) continue;
    const WithPlacesSet::CombinedValue match{
        idset::MakeIdValue(IdOf(v), ErrorsOf(v) + ErrorsOf(place.place)), place.place};
    if (!best || std::pair(match.id, match.place) < std::pair(best->id, best->place)) best = match;
    // The boxes come by fewest typos, then place: the first that holds the
    // point is the best, unless the typos reach their cap.
    if (ErrorsOf(best->id) < idset::kMaxErrors) break;
  }
  return best;
}

// The cells of a place set's boxes: built, or kept from an earlier build.
using PlaceCellsOf = std::function<std::shared_ptr<const PlaceCells>(const SetPtr& places)>;

}  // namespace search::addr
