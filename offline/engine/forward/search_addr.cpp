/*
 * Estimates how far address-tile records lie from the viewport or from matched places, and
 * supplies the address tile's search strategy. ApproxDistanceCalculator keeps sorted reference
 * cells on the prediction grid: the viewport centre's cell after SetViewport, or the cells of a
 * place set's places after SetBeforeIsect. Each point or street is estimated by its squared cell
 * distance to the nearest reference, and WalkNearestFirst visits grid cells ring by ring so a
 * caller can stop early. SearchAddr makes four sets per token, prices meetings with place sets
 * higher, and hands intersections and per-cell records to the addr helpers, caching place cells in
 * the shared set cache through m_cellsOf.
 */
#include "lumora/offline/engine/forward/search_addr.hpp"

#include <algorithm>
#include <compare>
#include <vector>

#include "lumora/offline/engine/forward/addr_intersect.hpp"
#include "lumora/offline/engine/forward/addr_sets.hpp"

namespace search {

namespace {

// The field order makes the defaulted comparison sort by estimate first, then by first id, then by
// end.
struct RingCell {
  uint32_t estimate;
  uint32_t first;
  uint32_t end;
  friend auto operator<=>(const RingCell&, const RingCell&) = default;
};

}  // namespace

void ApproxDistanceCalculator::SetViewport(const kvist::Rect& viewport) {
  DistanceCalculator::SetViewport(viewport);
  m_placeCells.clear();
  m_referenceCells.clear();
  // The cached span's distance was measured against the old references, so the next id in that
  // span would otherwise get a stale estimate.
  ForgetLastCell();
  const kvist::Point centre{(viewport.minX + viewport.maxX) * 0.5,
                            (viewport.minY + viewport.maxY) * 0.5};
  m_viewportCell = m_context.GetPoints().GetPredictionIndex().CellByPointForDistance(centre);
  m_referenceCells.push_back(m_viewportCell);
  // Until a place set supplies references, GetFastDistance compares each cell with the single
  // viewport cell by the plain loop, and WalkNearestFirst walks from that one cell, which needs no
  // sweep.
  m_sweepable = false;
}

void ApproxDistanceCalculator::SetBeforeIsect(const SetPtr& set) {
  const auto* places = dynamic_cast<const addr::PlaceSet*>(set.get());
  // Only place sets replace the references; any other set keeps the viewport cell or the last
  // place set's cells.
  if (places == nullptr) return;
  m_placeCells.clear();
  m_referenceCells.clear();
  ForgetLastCell();
  const auto& grid = m_context.GetPoints().GetPredictionIndex();
  for (const idset::IdValue v : places->Ids().values) {
    // Each place's cell serves twice: by id, for the place's own estimate against the viewport
    // cell, and as a reference for points and streets. Places sharing a cell push duplicates,
    // which WalkFromMany removes.
    const Cell cell = grid.CellByPointForDistance(m_context.GetCenter(Type::Place, idset::IdOf(v)));
    m_placeCells[idset::IdOf(v)] = cell;
    m_referenceCells.push_back(cell);
  }
  // NearestDistance's lower_bound and WalkFromMany's std::unique both need this order. An empty
  // place set leaves no references, so every point and street estimate becomes kNoId and
  // WalkNearestFirst declines.
  std::sort(m_referenceCells.begin(), m_referenceCells.end());
  m_sweepable = std::all_of(m_referenceCells.begin(), m_referenceCells.end(), [](const Cell& c) {
    return c.first < kUnwrapped && c.second < kUnwrapped;
  });
}

// Each difference takes the larger minus the smaller, so the unsigned subtraction cannot wrap; for
// example (3,5) and (7,2) give dx 4 and dy 3, so 16 + 9 = 25.
uint32_t ApproxDistanceCalculator::CellDistance(const Cell& a, const Cell& b) {
  const uint32_t dx = a.first > b.first ? a.first - b.first : b.first - a.first;
  const uint32_t dy = a.second > b.second ? a.second - b.second : b.second - a.second;
  return dx * dx + dy * dy;
}

uint32_t ApproxDistanceCalculator::GetFastDistance(Type type, idset::IdValue value) const {
  const uint32_t id = idset::IdOf(value);
  // A place outside the last place set has no cell here and gets kNoId.
  if (type == Type::Place) {
    const auto it = m_placeCells.find(id);
    return it == m_placeCells.end() ? kNoId : CellDistance(it->second, m_viewportCell);
  }
  // A hit on the cached span skips the grid lookup; SameDistanceEnd reports this span's end, so it
  // is only meaningful right after this call.
  if (m_lastSpan.first <= id && id < m_lastSpan.end) return m_lastDistance;
  m_lastSpan = m_context.GetPoints().GetPredictionIndex().CellSpan(id);
  const Cell& cell = m_lastSpan.cell;
  // The sweep's pruning squares column gaps, so it runs only when the references and this cell are
  // below kUnwrapped; otherwise every reference is compared, starting from kNoId.
  if (m_sweepable && cell.first < kUnwrapped && cell.second < kUnwrapped) {
    m_lastDistance = NearestDistance(m_referenceCells, cell);
  } else {
    m_lastDistance = kNoId;
    for (const Cell& reference : m_referenceCells)
      m_lastDistance = std::min(m_lastDistance, CellDistance(cell, reference));
  }
  return m_lastDistance;
}

// The split separates columns below the cell's column from the rest. Each scan walks away from
// that column, where the column gap only grows, so once its square reaches the best distance no
// later cell can be nearer. For example, cell (10,10) with sorted cells (8,10), (11,40), (20,0):
// rightward gives 901, then 200; leftward (8,10) gives 4.
uint32_t ApproxDistanceCalculator::NearestDistance(std::span<const Cell> sorted, const Cell& cell) {
  uint32_t best = kNoId;
  const auto split = std::lower_bound(sorted.begin(), sorted.end(), Cell{cell.first, 0});
  for (auto it = split; it != sorted.end(); ++it) {
    const uint32_t dx = it->first - cell.first;
    if (dx * dx >= best) break;
    best = std::min(best, CellDistance(cell, *it));
  }
  for (auto it = split; it != sorted.begin();) {
    --it;
    const uint32_t dx = cell.first - it->first;
    if (dx * dx >= best) break;
    best = std::min(best, CellDistance(cell, *it));
  }
  return best;
}

bool ApproxDistanceCalculator::WalkNearestFirst(Type type, std::span<const idset::IdValue> ids,
                                                const MoreRings& more,
                                                const CellVisit& visit) const {
  const auto& grid = m_context.GetPoints().GetPredictionIndex();
  // Declines with no callback called for places, for no references, for sets with fewer ids than
  // the grid has cells, or when the grid does not hold the ids from first to last.
  if (type == Type::Place || m_referenceCells.empty() || ids.size() < grid.CellCount() ||
      !grid.HoldsIds(idset::IdOf(ids.front()), idset::IdOf(ids.back()))) {
    return false;
  }
  // With one reference, every estimate is simply the squared distance to that cell.
  if (m_referenceCells.size() == 1) return WalkFromOne(m_referenceCells.front(), more, visit);
  // Every cell's estimate must be the sweep's, which needs all cells below kUnwrapped.
  const auto [columns, rows] = grid.Dimensions();
  if (!m_sweepable || columns > kUnwrapped || rows > kUnwrapped) return false;
  return WalkFromMany(ids.size(), more, visit);
}

// Before ring r, more receives r * r as the least estimate still to come; for example, ring 3 is
// announced with 9.
bool ApproxDistanceCalculator::WalkFromOne(const Cell& centre, const MoreRings& more,
                                           const CellVisit& visit) const {
  const auto& grid = m_context.GetPoints().GetPredictionIndex();
  const auto [nearest, farthest] = grid.RingsFrom(centre);
  // Beyond this the squared distances of the estimate wrap in 32 bits.
  constexpr uint32_t kExactRings = 46340;
  if (farthest > kExactRings) return false;
  for (uint32_t r = nearest; r <= farthest && more(r * r); ++r) {
    grid.ForEachCellInRing(centre, r, [&](uint32_t first, uint32_t end, const Cell& cell) {
      visit(first, end, CellDistance(cell, centre));
    });
  }
  return true;
}

bool ApproxDistanceCalculator::WalkFromMany(size_t ids, const MoreRings& more,
                                            const CellVisit& visit) const {
  const auto& grid = m_context.GetPoints().GetPredictionIndex();
  std::vector<Cell> sources = m_referenceCells;
  // The references are sorted, so unique removes every duplicate place cell.
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  uint32_t nearest = kNoId;
  uint32_t farthest = 0;
  for (const Cell& source : sources) {
    const auto [near, far] = grid.RingsFrom(source);
    nearest = std::min(nearest, near);
    farthest = std::max(farthest, far);
  }
  // A cell not yet visited lies at least r cells from every source in both
  // directions. The rings of many sources overlap; once their steps come to
  // the ids and a few times the grid's cells, a pass over the ids costs less.
  const uint32_t rows = grid.Dimensions().second;
  // Indexed by column * rows + row, so a cell that lies in rings of several sources is visited
  // once, with the estimate of its nearest source.
  std::vector<bool> visited(grid.CellCount());
  uint64_t steps = 0;
  // For example, a grid of 100 cells and a set of 500 ids allow 4 * 100 + 500 = 900 steps.
  const uint64_t maxSteps = kRingStepsPerCell * grid.CellCount() + ids;
  std::vector<RingCell> ring;
  for (uint32_t r = nearest; r <= farthest && more(r * r); ++r) {
    for (const Cell& source : sources) {
      grid.ForEachCellInRing(source, r, [&](uint32_t first, uint32_t end, const Cell& cell) {
        const uint64_t index = uint64_t{cell.first} * rows + cell.second;
        if (visited[index]) return;
        visited[index] = true;
        ring.push_back({NearestDistance(sources, cell), first, end});
      });
      // Each source's ring r is charged 8r + 1 steps; past the limit the walk gives up, leaving
      // the caller to revisit what it already visited.
      steps += 8 * uint64_t{r} + 1;
      if (steps > maxSteps) return false;
    }
    // By estimate, then id: the cut of the kept records then skips most of
    // a ring's farther ids.
    std::sort(ring.begin(), ring.end());
    for (const RingCell& cell : ring)
      visit(cell.first, cell.end, cell.estimate);
    ring.clear();
  }
  return true;
}

SearchAddr::SearchAddr(SearchContextAddr& context, const SetCache& sets)
    : Search(context, sets), m_addr(context), m_sets(GetSamplesGenerator()) {
  m_calculator = std::make_unique<ApproxDistanceCalculator>(context);
  // Finds a place set's cells in the shared cache, building and storing them with their byte size
  // on a miss; the dynamic_cast to a reference throws std::bad_cast for a set that is not a
  // FinalSet.
  m_cellsOf = [this](const SetPtr& set) {
    const SetCache::Share& cache = m_sets.Cache();
    const auto& places = dynamic_cast<const FinalSet&>(*set);
    std::shared_ptr<const addr::PlaceCells> cells = cache.FindCells(places);
    if (cells) return cells;
    cells = std::make_shared<const addr::PlaceCells>(places, m_addr);
    cache.PutCells(places, cells, cells->Bytes());
    return cells;
  };
}

std::vector<SetPtr> SearchAddr::ProcessToken(uint64_t tokenIndex) {
  return {std::make_shared<addr::StreetSet>(tokenIndex, m_addr),
          std::make_shared<addr::PlaceSet>(tokenIndex, m_addr),
          std::make_shared<addr::PostcodeSet>(tokenIndex, m_addr),
          std::make_shared<addr::HouseSet>(tokenIndex, m_addr)};
}

// Place sets take the largest value of the four kinds and postcodes the smallest.
uint8_t SearchAddr::GetIntersectPriority(PredicateT p) const {
  switch (p) {
    case PredicateT::Place:
      return 6;
    case PredicateT::Postcode:
      return 2;
    case PredicateT::Street:
      return 3;
    case PredicateT::House:
      return 4;
    default:
      return 7;
  }
}

// Streets share 0 with any kind not listed.
uint8_t SearchAddr::GetRankPriority(PredicateT p) const {
  switch (p) {
    case PredicateT::Place:
      return 1;
    case PredicateT::Postcode:
      return 2;
    case PredicateT::House:
      return 3;
    default:
      return 0;
  }
}

// A place set's size counts fifty times and the whole sum ten times more; for example, 100 places
// with 1000 streets cost (5000 + 1000) * 10 = 60000, while 100 postcodes with 1000 streets cost
// 1100.
uint64_t SearchAddr::GetIntersectionComplexity(PredicateT a, uint64_t sizeA, PredicateT b,
                                               uint64_t sizeB) const {
  if (a == b) return sizeA + sizeB;
  const uint64_t wa = a == PredicateT::Place ? 50 * sizeA : sizeA;
  const uint64_t wb = b == PredicateT::Place ? 50 * sizeB : sizeB;
  return a == PredicateT::Place || b == PredicateT::Place ? (wa + wb) * 10 : wa + wb;
}

SetPtr SearchAddr::IntersectImpl(const SetPtr& a, const SetPtr& b) const {
  // Two house-number sets join into one set that goes through m_sets.Shared, so later samples
  // meeting the same two tokens can find it.
  if (addr::AreHouses(a, b)) return m_sets.Shared(addr::JoinedHouses(a, b, m_addr));
  return addr::Intersect(a, b, m_addr, m_cellsOf);
}

std::unique_ptr<CellRecords> SearchAddr::RecordsByCell(std::span<const SetPtr> sets,
                                                       bool merged) const {
  return addr::RecordsByCell(sets, merged, m_addr, m_cellsOf);
}

SetPtr SearchAddr::IntersectAll(std::span<const SetPtr> sets) const {
  return addr::JoinInPlaces(sets, m_addr, m_cellsOf);
}

SetPtr SearchAddr::AddressByStreet(uint64_t tokenIndex) {
  // A street set that reports its results as Poi.
  return std::make_shared<PretenderSet<addr::StreetSet>>(tokenIndex, m_addr, Type::Poi);
}

}  // namespace search
