// The forward search strategy of an address tile: four sets per token
// (street, place, postcode, house number), their priorities and costs, their
// intersection, and a distance estimate on the tile's point grid.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "lumora/offline/engine/context/search_context_addr.hpp"
#include "lumora/offline/engine/forward/place_cells.hpp"
#include "lumora/offline/engine/forward/search.hpp"

namespace search {

class ApproxDistanceCalculator : public Search::DistanceCalculator {
 public:
  using Cell = std::pair<uint32_t, uint32_t>;

  explicit ApproxDistanceCalculator(const SearchContextAddr& context) : m_context(context) {}

  void SetViewport(const kvist::Rect& viewport) override;
  // A place set makes its places the reference cells of address points and streets.
  void SetBeforeIsect(const SetPtr& set) override;
  void SetAfterIsect(const SetPtr&) override {}
  uint32_t GetFastDistance(Type type, idset::IdValue value) const override;
  // Address points and streets share the estimate of their grid cell.
  uint32_t SameDistanceEnd(Type type, idset::IdValue value) const override {
    return type == Type::Place ? idset::IdOf(value) + 1 : m_lastSpan.end;
  }
  // Rings of grid cells around the reference cells, for sets with at least
  // as many ids as the grid has cells.
  bool WalkNearestFirst(Type type, std::span<const idset::IdValue> ids, const MoreRings& more,
                        const CellVisit& visit) const override;
  // Ring steps of a walk from many cells, per cell of the grid and besides
  // one per id, before it gives up.
  static constexpr uint64_t kRingStepsPerCell = 4;

  // Squared cell distance, each step of the arithmetic in 32 bits.
  static uint32_t CellDistance(const Cell& a, const Cell& b);
  // Below this in both coordinates no square or sum of squares of cell
  // distances wraps in 32 bits.
  static constexpr uint32_t kUnwrapped = 32768;
  // The least CellDistance from the cell to the sorted cells, all of them and
  // the cell below kUnwrapped: a sweep outward from the cell's column that
  // stops at columns farther than the nearest cell found.
  static uint32_t NearestDistance(std::span<const Cell> sorted, const Cell& cell);

 private:
  // The distance of address points and streets is the same for every id of a
  // grid cell; the last cell's ids and distance are kept for the next id.
  void ForgetLastCell() { m_lastSpan = {}; }
  bool WalkFromOne(const Cell& centre, const MoreRings& more, const CellVisit& visit) const;
  // Each ring of every reference cell in turn, each cell once, for a set of
  // this many ids.
  bool WalkFromMany(size_t ids, const MoreRings& more, const CellVisit& visit) const;

  const SearchContextAddr& m_context;
  mutable kvist::geom::PredictionIndex::Span m_lastSpan;
  mutable uint32_t m_lastDistance = kNoId;
  std::vector<Cell> m_referenceCells;  // sorted
  bool m_sweepable = false;            // every reference cell below kUnwrapped
  Cell m_viewportCell{0, 0};
  std::unordered_map<uint32_t, Cell> m_placeCells;
};

class SearchAddr : public Search {
 public:
  explicit SearchAddr(SearchContextAddr& context, const SetCache& sets = SetCache());

  std::vector<SetPtr> ProcessToken(uint64_t tokenIndex) override;
  uint8_t GetIntersectPriority(PredicateT p) const override;
  uint8_t GetRankPriority(PredicateT p) const override;
  uint64_t GetIntersectionComplexity(PredicateT a, uint64_t sizeA, PredicateT b,
                                     uint64_t sizeB) const override;
  void Init() override {}
  SetPtr IntersectImpl(const SetPtr& a, const SetPtr& b) const override;
  void FilterImpl(SetPtr&) override {}
  SetPtr AddressByStreet(uint64_t tokenIndex) override;
  // Streets, postcodes and a house number join by id; merged, they may then
  // meet a place set, which changes the estimate.
  std::unique_ptr<CellRecords> RecordsByCell(std::span<const SetPtr> sets,
                                             bool merged) const override;
  // Streets, postcodes and house numbers meeting places join in the places' cells.
  SetPtr IntersectAll(std::span<const SetPtr> sets) const override;

 private:
  SearchContextAddr& m_addr;
  // The samples of a query meet the same two house-number tokens again and
  // again; what they make read as one is kept with the other sets.
  SamplesGenerator& m_sets;
  // The cells of place sets' boxes, kept in the shared cache.
  addr::PlaceCellsOf m_cellsOf;
};

}  // namespace search
