#include "offline/engine/forward/addr_intersect.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>

#include "offline/engine/context/range_join.hpp"
#include "offline/engine/forward/addr_sets.hpp"
#include "offline/engine/forward/place_containment.hpp"
#include "offline/engine/language/street_keys.hpp"
#include "offline/storage/util/radix_sort.hpp"

namespace search::addr {

namespace {

using idset::ErrorsOf;
using idset::IdOf;
using idset::IdValue;
using idset::MakeIdValue;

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

// The place of each value of a place set with the box of its polygons.
struct PlaceBoxT {
  IdValue place;
  kvist::Rect box;
};
std::vector<PlaceBoxT> PlaceBoxes(const FinalSet& places, const SearchContextAddr& context) {
  std::vector<PlaceBoxT> boxes;
  for (const IdValue p : places.ids.values) {
    const kvist::Rect box = PlaceBox(*context.GetParent().GetRegion(IdOf(p)));
    if (!box.IsEmpty()) boxes.push_back({p, box});
  }
  return boxes;
}

// The points of one grid cell's ids, read in one go when the first is asked
// for: only cells on a box's edge need them.
class CellPoints {
 public:
  CellPoints(const kvist::geom::PointVectorT& points, uint32_t first, uint32_t end)
      : m_points(points), m_first(first), m_end(end) {}

  kvist::Point Get(uint32_t id) {
    if (!m_read) m_points.ReadCell(m_first, m_end, m_cell);
    m_read = true;
    return m_points.Get(id, m_cell);
  }

 private:
  const kvist::geom::PointVectorT& m_points;
  uint32_t m_first;
  uint32_t m_end;
  bool m_read = false;
  kvist::geom::PointVectorT::CellValues m_cell;
};

// The values of a normalized list in a cell's ids. The cells of one place
// come in id order, so the list is crossed once per place.
class ListCursor {
 public:
  explicit ListCursor(std::span<const IdValue> list) : m_list(list) {}
  void Restart() { m_at = 0; }
  template <class Out>
  void operator()(uint32_t first, uint32_t end, Out&& out) {
    m_at = idset::Gallop(m_list, m_at, first, idset::IdBelow());
    for (; m_at < m_list.size() && IdOf(m_list[m_at]) < end; ++m_at)
      out(m_list[m_at]);
  }

 private:
  std::span<const IdValue> m_list;
  size_t m_at = 0;
};

// The values every list holds in a cell's ids, joined there and nowhere else.
struct CellJoin {
  idset::RangeJoin join;
  void Restart() {}
  template <class Out>
  void operator()(uint32_t first, uint32_t end, Out&& out) {
    join(first, end, out);
  }
};

// Every candidate inside the box of a place, with the place. Each place's
// matches come out in id order; the runs are merged, which orders them as
// sorting all of them by (id, place) would.
template <class Candidates>
std::vector<WithPlacesSet::CombinedValue> SpatialMatches(Candidates& candidates,
                                                         std::span<const PlaceBoxT> places,
                                                         const SearchContextAddr& context) {
  std::vector<WithPlacesSet::CombinedValue> combined;
  std::vector<size_t> runs{0};
  const auto& points = context.GetPoints();
  const auto& grid = points.GetPredictionIndex();
  for (const PlaceBoxT& place : places) {
    const IdValue p = place.place;
    const kvist::Rect& box = place.box;
    candidates.Restart();
    grid.ForEachCell(box, [&](uint32_t first, uint32_t end, bool inside) {
      CellPoints cell(points, first, end);
      candidates(first, end, [&](IdValue v) {
        if (!inside && !box.Contains(cell.Get(IdOf(v)))) return;
        combined.push_back({MakeIdValue(IdOf(v), ErrorsOf(v) + ErrorsOf(p)), p});
      });
    });
    if (combined.size() > runs.back()) runs.push_back(combined.size());
  }
  auto before = [](const auto& x, const auto& y) {
    return std::tie(x.id, x.place) < std::tie(y.id, y.place);
  };
  while (runs.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t i = 0; i + 1 < runs.size(); i += 2) {
      if (i + 2 < runs.size()) {
        std::inplace_merge(combined.begin() + static_cast<std::ptrdiff_t>(runs[i]),
                           combined.begin() + static_cast<std::ptrdiff_t>(runs[i + 1]),
                           combined.begin() + static_cast<std::ptrdiff_t>(runs[i + 2]), before);
      }
      merged.push_back(runs[std::min(i + 2, runs.size() - 1)]);
    }
    runs = std::move(merged);
  }
  combined.erase(std::unique(combined.begin(), combined.end(),
                             [](const auto& x, const auto& y) { return IdOf(x.id) == IdOf(y.id); }),
                 combined.end());
  return combined;
}

// Sets of address points met by id, not by place; a house number at most once.
bool JoinByIdImpl(std::span<const SetPtr> sets) {
  int houses = 0;
  for (const SetPtr& set : sets) {
    const auto* final = dynamic_cast<const WithPlacesSet*>(set.get());
    if (final == nullptr || !final->places.empty() || dynamic_cast<const PlaceSet*>(final)) {
      return false;
    }
    houses += dynamic_cast<const HouseSet*>(final) != nullptr;
  }
  return houses <= 1;
}

// The records of sets that join by id.
class JoinedCells : public CellRecords {
 public:
  JoinedCells(Type type, const std::vector<std::span<const IdValue>>& lists)
      : CellRecords(type, lists), m_join(lists) {}

  size_t operator()(uint32_t first, uint32_t end, const Out& out) override {
    return m_join(first, end, [&](IdValue v) { out(v, kNoId); });
  }

 private:
  idset::RangeJoin m_join;
};

// The records of sets that join by id, met with places: each id in the box
// of a place, with its fewest typos and, among those, its first place, as
// the spatial matches of the whole sets hold it. The places' boxes and their
// cells are found at the first cell walked.
class JoinedCellsInPlaces : public CellRecords {
 public:
  JoinedCellsInPlaces(Type type, const std::vector<std::span<const IdValue>>& lists,
                      const FinalSet& places, const SearchContextAddr& context)
      : CellRecords(type, lists, places.ids.values),
        m_join(lists),
        m_places(places),
        m_context(context) {}

  size_t operator()(uint32_t first, uint32_t end, const Out& out) override {
    if (!m_indexed) Index();
    const auto cellBoxes =
        std::equal_range(m_byCell.begin(), m_byCell.end(), BoxCell{first},
                         [](const BoxCell& a, const BoxCell& b) { return a.first < b.first; });
    const auto from = cellBoxes.first;
    const auto to = cellBoxes.second;
    if (from == to) return 1;
    CellPoints cell(m_context.GetPoints(), first, end);
    size_t steps = 0;
    steps += m_join(first, end, [&](IdValue v) {
      std::optional<WithPlacesSet::CombinedValue> best;
      for (auto it = from; it != to; ++it) {
        const PlaceBoxT& place = m_boxes[it->box];
        ++steps;
        if (!it->inside && !place.box.Contains(cell.Get(IdOf(v)))) continue;
        const WithPlacesSet::CombinedValue match{
            MakeIdValue(IdOf(v), ErrorsOf(v) + ErrorsOf(place.place)), place.place};
        if (!best || std::tie(match.id, match.place) < std::tie(best->id, best->place)) {
          best = match;
        }
        // The boxes come by fewest typos, then place: the first that holds
        // the point is the best, unless the typos reach their cap.
        if (ErrorsOf(best->id) < idset::kMaxErrors) break;
      }
      if (best) out(best->id, IdOf(best->place));
    });
    return steps;
  }

 private:
  // A cell (by its first id) in the box of a place, and whether wholly.
  struct BoxCell {
    uint32_t first;
    uint32_t box = 0;
    bool inside = false;
  };

  void Index() {
    m_boxes = PlaceBoxes(m_places, m_context);
    std::sort(m_boxes.begin(), m_boxes.end(), [](const PlaceBoxT& a, const PlaceBoxT& b) {
      return std::pair(ErrorsOf(a.place), IdOf(a.place)) <
             std::pair(ErrorsOf(b.place), IdOf(b.place));
    });
    const auto& grid = m_context.GetPoints().GetPredictionIndex();
    for (uint32_t b = 0; b < m_boxes.size(); ++b) {
      grid.ForEachCell(m_boxes[b].box, [&](uint32_t first, uint32_t, bool inside) {
        m_byCell.push_back({first, b, inside});
      });
    }
    // A thousand places of a short prefix cover tens of thousands of cells;
    // each cell's boxes stay in the boxes' order.
    kvist::util::RadixSortBy<4>(
        m_byCell, [](const BoxCell& c, int i) { return static_cast<uint8_t>(c.first >> (8 * i)); });
    m_indexed = true;
  }

  idset::RangeJoin m_join;
  const FinalSet& m_places;
  const SearchContextAddr& m_context;
  bool m_indexed = false;
  std::vector<PlaceBoxT> m_boxes;
  std::vector<BoxCell> m_byCell;
};

// The lists of address sets.
std::vector<std::span<const IdValue>> ListsOf(std::span<const SetPtr> sets) {
  std::vector<std::span<const IdValue>> lists;
  for (const SetPtr& set : sets)
    lists.emplace_back(dynamic_cast<const FinalSet&>(*set).ids.values);
  return lists;
}

}  // namespace

std::unique_ptr<CellRecords> RecordsByCell(std::span<const SetPtr> sets, bool withPlaces,
                                           const SearchContextAddr& context) {
  if (sets.size() < 2) return nullptr;
  // Sets with fewer ids than the grid has cells are met faster whole than
  // walked cell by cell.
  const uint64_t cells = context.GetPoints().GetPredictionIndex().CellCount();
  auto large = [cells](std::span<const SetPtr> joined) {
    return std::all_of(joined.begin(), joined.end(), [cells](const SetPtr& set) {
      const auto* final = dynamic_cast<const FinalSet*>(set.get());
      return final != nullptr && final->ids.size() >= cells;
    });
  };
  if (large(sets) && JoinByIdImpl(sets)) {
    const Type type = dynamic_cast<const FinalSet&>(*sets.back()).GetResultType();
    return std::make_unique<JoinedCells>(type, ListsOf(sets));
  }
  if (!withPlaces) return nullptr;
  const auto* places = dynamic_cast<const PlaceSet*>(sets.back().get());
  const auto joined = sets.first(sets.size() - 1);
  if (places == nullptr || !large(joined) || !JoinByIdImpl(joined)) return nullptr;
  const Type type = dynamic_cast<const FinalSet&>(*joined.back()).GetResultType();
  return std::make_unique<JoinedCellsInPlaces>(type, ListsOf(joined), *places, context);
}

SetPtr JoinInPlaces(std::span<const SetPtr> sets, const SearchContextAddr& context) {
  if (sets.size() < 3 || !dynamic_cast<const PlaceSet*>(sets.back().get())) return nullptr;
  const auto joined = sets.first(sets.size() - 1);
  if (!JoinByIdImpl(joined)) return nullptr;
  const auto boxes = PlaceBoxes(dynamic_cast<const FinalSet&>(*sets.back()), context);
  const std::vector<std::span<const IdValue>> lists = ListsOf(joined);
  uint64_t values = 0;
  for (const auto list : lists)
    values += list.size();
  CellJoin candidates{idset::RangeJoin(lists)};
  // Each cell of a box costs a binary search per list, where joining the
  // whole lists first costs a step per value.
  const auto& grid = context.GetPoints().GetPredictionIndex();
  uint64_t cells = 0;
  for (const auto& place : boxes)
    cells += grid.CellsOverlapping(place.box);
  if (cells * candidates.join.SearchSteps() > values / kCellJoinShare) return nullptr;
  auto combined = SpatialMatches(candidates, boxes, context);
  return dynamic_cast<const WithPlacesSet&>(*joined.back()).MakeCopyEx(combined);
}

bool AreHouses(const SetPtr& a, const SetPtr& b) {
  return dynamic_cast<HouseSet*>(a.get()) && dynamic_cast<HouseSet*>(b.get());
}

std::shared_ptr<HouseSet> JoinedHouses(const SetPtr& a, const SetPtr& b,
                                       const SearchContextAddr& context) {
  return std::make_shared<HouseSet>(a->tokenIndex, context,
                                    HNTokens2IndexKey(a->GetToken(), b->GetToken(), false));
}

SetPtr Intersect(const SetPtr& a, const SetPtr& b, const SearchContextAddr& context) {
  auto* fa = dynamic_cast<WithPlacesSet*>(a.get());
  auto* fb = dynamic_cast<WithPlacesSet*>(b.get());
  if (fa == nullptr || fb == nullptr) return nullptr;
  if (AreHouses(a, b)) {
    auto set = JoinedHouses(a, b, context);
    set->Load();
    return set;
  }
  const bool placeA = dynamic_cast<PlaceSet*>(fa) != nullptr;
  const bool placeB = dynamic_cast<PlaceSet*>(fb) != nullptr;
  if (placeA && placeB) {
    idset::VectorWithErrors r;
    if (!fa->ids.empty() && !fb->ids.empty()) {
      idset::ForEachIntersectionEx(fa->ids, fb->ids, r);
      const size_t joined = r.size();
      AppendContainedPlaces(fa->ids, fb->ids, context.GetParent(), r);
      AppendContainedPlaces(fb->ids, fa->ids, context.GetParent(), r);
      if (r.size() > joined) {
        r.sorted = false;
        idset::Normalize(r);
      }
    }
    return fa->MakeCopy(r);
  }
  if (placeB) {
    ListCursor candidates(fa->ids.values);
    auto combined = SpatialMatches(candidates, PlaceBoxes(*fb, context), context);
    return fa->MakeCopyEx(combined);
  }
  idset::VectorWithErrors r;
  idset::ForEachIntersectionEx(fa->ids, fb->ids, r);
  return fb->MakeCopy(r);
}

}  // namespace search::addr
