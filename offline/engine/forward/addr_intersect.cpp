#include "offline/engine/forward/addr_intersect.hpp"

#include <algorithm>
#include <bit>
#include <span>
#include <tuple>

#include "offline/engine/context/range_join.hpp"
#include "offline/engine/forward/addr_sets.hpp"
#include "offline/engine/forward/place_containment.hpp"
#include "offline/engine/language/street_keys.hpp"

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
  kvist::geom::PointVectorT::CellValues cell;
  for (const PlaceBoxT& place : places) {
    const IdValue p = place.place;
    const kvist::Rect& box = place.box;
    candidates.Restart();
    grid.ForEachCell(box, [&](uint32_t first, uint32_t end, bool inside) {
      // A cell on the box's edge has its points read, all in one go.
      bool read = false;
      candidates(first, end, [&](IdValue v) {
        if (!inside) {
          if (!read) points.ReadCell(first, end, cell);
          read = true;
          const kvist::Point c = points.Get(IdOf(v), cell);
          if (!(box.minX <= c.x && c.x <= box.maxX && box.minY <= c.y && c.y <= box.maxY)) return;
        }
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

}  // namespace

bool JoinByIds(std::span<const SetPtr> sets) {
  return sets.size() > 1 && JoinByIdImpl(sets);
}

SetPtr JoinInPlaces(std::span<const SetPtr> sets, const SearchContextAddr& context) {
  if (sets.size() < 3 || !dynamic_cast<const PlaceSet*>(sets.back().get())) return nullptr;
  const auto joined = sets.first(sets.size() - 1);
  if (!JoinByIdImpl(joined)) return nullptr;
  const auto boxes = PlaceBoxes(dynamic_cast<const FinalSet&>(*sets.back()), context);
  std::vector<std::span<const IdValue>> lists;
  uint64_t values = 0;
  uint64_t steps = 0;
  for (const SetPtr& set : joined) {
    lists.emplace_back(dynamic_cast<const FinalSet&>(*set).ids.values);
    values += lists.back().size();
    steps += 2 * std::bit_width(lists.back().size());
  }
  // Each cell of a box costs a binary search per list, where joining the
  // whole lists first costs a step per value.
  const auto& grid = context.GetPoints().GetPredictionIndex();
  uint64_t cells = 0;
  for (const auto& place : boxes)
    cells += grid.CellsOverlapping(place.box);
  if (cells * steps > values / kCellJoinShare) return nullptr;
  CellJoin candidates{idset::RangeJoin(std::move(lists))};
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
