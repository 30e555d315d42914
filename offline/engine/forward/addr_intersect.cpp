#include "lumora/offline/engine/forward/addr_intersect.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>

#include "lumora/offline/engine/context/range_join.hpp"
#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/place_cells.hpp"
#include "lumora/offline/engine/forward/place_containment.hpp"
#include "lumora/offline/engine/language/street_keys.hpp"

namespace search::addr {

namespace {

using idset::ErrorsOf;
using idset::IdOf;
using idset::IdValue;
using idset::MakeIdValue;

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

// The values every list of the join holds in the cell's ids, each with its
// best place, where one's box holds its point; the steps of the join and
// one per value.
template <class Out>
size_t JoinInCell(idset::RangeJoin& join, const PlaceCells& places, const PlaceCells::Cell& cell,
                  const SearchContextAddr& context, Out&& out) {
  CellPoints points(context.GetPoints(), cell.first, cell.end);
  size_t values = 0;
  const size_t steps = join(cell.first, cell.end, [&](IdValue v) {
    ++values;
    if (const auto best = places.Best(v, cell, [&](uint32_t id) { return points.Get(id); }))
      out(*best);
  });
  return steps + values;
}

// Every id that all the lists hold and that lies in the box of a place,
// with its best place, in id order: only the cells of the boxes that hold
// an id of the shortest list are joined, or, where the boxes are not filed
// by cell, every cell that holds one.
std::vector<WithPlacesSet::CombinedValue> JoinedInPlaces(
    const std::vector<std::span<const IdValue>>& lists, const PlaceCells& places,
    const SearchContextAddr& context) {
  std::vector<WithPlacesSet::CombinedValue> combined;
  idset::RangeJoin join(lists);
  const auto shortest = *std::min_element(
      lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  auto push = [&](const WithPlacesSet::CombinedValue& best) { combined.push_back(best); };
  if (!places.ByCell()) {
    const auto& grid = context.GetPoints().GetPredictionIndex();
    for (size_t i = 0; i < shortest.size();) {
      const auto span = grid.CellSpan(IdOf(shortest[i]));
      if (const auto cell = places.Find(span.first, span.end))
        JoinInCell(join, places, *cell, context, push);
      i = idset::Gallop(shortest, i, span.end, idset::IdBelow());
    }
    return combined;
  }
  const auto cells = places.Cells();
  size_t i = 0;
  size_t c = 0;
  while (i < shortest.size() && c < cells.size()) {
    const PlaceCells::Cell& cell = cells[c];
    const uint32_t id = IdOf(shortest[i]);
    if (id < cell.first) {
      i = idset::Gallop(shortest, i, cell.first, idset::IdBelow());
    } else if (id >= cell.end) {
      c = idset::Gallop(cells, c, id,
                        [](const PlaceCells::Cell& x, uint32_t y) { return x.end <= y; });
    } else {
      JoinInCell(join, places, cell, context, push);
      i = idset::Gallop(shortest, i, cell.end, idset::IdBelow());
      ++c;
    }
  }
  return combined;
}

// Sets of address points met by id, not by place; a house number at most once.
bool JoinByIdImpl(std::span<const SetPtr> sets) {
  int houses = 0;
  for (const SetPtr& set : sets) {
    const auto* final = dynamic_cast<const WithPlacesSet*>(set.get());
    if (final == nullptr || !final->Places().empty() || dynamic_cast<const PlaceSet*>(final)) {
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
// joining the whole sets holds it. The places' cells are found at the first
// cell walked.
class JoinedCellsInPlaces : public CellRecords {
 public:
  JoinedCellsInPlaces(Type type, const std::vector<std::span<const IdValue>>& lists,
                      const SetPtr& places, const SearchContextAddr& context,
                      const PlaceCellsOf& cellsOf)
      : CellRecords(type, lists, dynamic_cast<const FinalSet&>(*places).Ids().values),
        m_join(lists),
        m_places(places),
        m_context(context),
        m_cellsOf(cellsOf) {}

  bool MayHold(uint32_t first, uint32_t end) override {
    m_cell = Cells().Find(first, end);
    return m_cell.has_value();
  }
  size_t CellsThatMayHold() override {
    return Cells().ByCell() ? Cells().Cells().size() : SIZE_MAX;
  }

  size_t operator()(uint32_t first, uint32_t end, const Out& out) override {
    const auto cell = m_cell && m_cell->first == first ? m_cell : Cells().Find(first, end);
    if (!cell) return 1;
    return JoinInCell(
        m_join, *m_cells, *cell, m_context,
        [&](const WithPlacesSet::CombinedValue& best) { out(best.id, IdOf(best.place)); });
  }

 private:
  const PlaceCells& Cells() {
    if (!m_cells) m_cells = m_cellsOf(m_places);
    return *m_cells;
  }

  idset::RangeJoin m_join;
  SetPtr m_places;
  const SearchContextAddr& m_context;
  PlaceCellsOf m_cellsOf;
  std::shared_ptr<const PlaceCells> m_cells;
  std::optional<PlaceCells::Cell> m_cell;  // the last found
};

// The lists of address sets.
std::vector<std::span<const IdValue>> ListsOf(std::span<const SetPtr> sets) {
  std::vector<std::span<const IdValue>> lists;
  for (const SetPtr& set : sets)
    lists.emplace_back(dynamic_cast<const FinalSet&>(*set).Ids().values);
  return lists;
}

}  // namespace

std::unique_ptr<CellRecords> RecordsByCell(std::span<const SetPtr> sets, bool withPlaces,
                                           const SearchContextAddr& context,
                                           const PlaceCellsOf& cellsOf) {
  if (sets.size() < 2) return nullptr;
  // Sets with fewer ids than the grid has cells are met faster whole than
  // walked cell by cell.
  const uint64_t cells = context.GetPoints().GetPredictionIndex().CellCount();
  auto large = [cells](std::span<const SetPtr> joined) {
    return std::all_of(joined.begin(), joined.end(), [cells](const SetPtr& set) {
      const auto* final = dynamic_cast<const FinalSet*>(set.get());
      return final != nullptr && final->Ids().size() >= cells;
    });
  };
  if (large(sets) && JoinByIdImpl(sets)) {
    const Type type = dynamic_cast<const FinalSet&>(*sets.back()).GetResultType();
    return std::make_unique<JoinedCells>(type, ListsOf(sets));
  }
  if (!withPlaces) return nullptr;
  const auto joined = sets.first(sets.size() - 1);
  if (dynamic_cast<const PlaceSet*>(sets.back().get()) == nullptr || !large(joined) ||
      !JoinByIdImpl(joined))
    return nullptr;
  const Type type = dynamic_cast<const FinalSet&>(*joined.back()).GetResultType();
  return std::make_unique<JoinedCellsInPlaces>(type, ListsOf(joined), sets.back(), context,
                                               cellsOf);
}

SetPtr JoinInPlaces(std::span<const SetPtr> sets, const SearchContextAddr& context,
                    const PlaceCellsOf& cellsOf) {
  if (sets.size() < 3 || !dynamic_cast<const PlaceSet*>(sets.back().get())) return nullptr;
  const auto joined = sets.first(sets.size() - 1);
  if (!JoinByIdImpl(joined)) return nullptr;
  const auto places = cellsOf(sets.back());
  const std::vector<std::span<const IdValue>> lists = ListsOf(joined);
  uint64_t values = 0;
  for (const auto list : lists)
    values += list.size();
  // Each cell of a box costs a binary search per list, where joining the
  // whole lists first costs a step per value; boxes not filed by cell meet
  // the joined points.
  if (!places->ByCell() ||
      places->Cells().size() * idset::RangeJoin(lists).SearchSteps() > values / kCellJoinShare)
    return nullptr;
  auto combined = JoinedInPlaces(lists, *places, context);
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

SetPtr Intersect(const SetPtr& a, const SetPtr& b, const SearchContextAddr& context,
                 const PlaceCellsOf& cellsOf) {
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
    if (!fa->Ids().empty() && !fb->Ids().empty()) {
      idset::ForEachIntersectionEx(fa->Ids(), fb->Ids(), r);
      const size_t joined = r.size();
      AppendContainedPlaces(fa->Ids(), fb->Ids(), context.GetParent(), r);
      AppendContainedPlaces(fb->Ids(), fa->Ids(), context.GetParent(), r);
      if (r.size() > joined) {
        r.sorted = false;
        idset::Normalize(r);
      }
    }
    return fa->MakeCopy(r);
  }
  if (placeB) {
    auto combined = JoinedInPlaces({fa->Ids().values}, *cellsOf(b), context);
    return fa->MakeCopyEx(combined);
  }
  idset::VectorWithErrors r;
  idset::ForEachIntersectionEx(fa->Ids(), fb->Ids(), r);
  return fb->MakeCopy(r);
}

}  // namespace search::addr
