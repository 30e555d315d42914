// The forward search of one tile: tokenizes the query, draws samples of
// candidate sets, intersects each sample's sets and ranks the survivors. The
// strategies of address and boundary tiles say how tokens become sets and how
// sets meet.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumora/offline/engine/context/search_context_file.hpp"
#include "lumora/offline/engine/forward/cell_records.hpp"
#include "lumora/offline/engine/forward/pre_result_aggregator.hpp"
#include "lumora/offline/engine/forward/result_iterator.hpp"
#include "lumora/offline/engine/forward/samples_generator.hpp"
#include "lumora/offline/engine/forward/search_set.hpp"

namespace search {

class Search : public PredicateGen {
 public:
  struct Parameters {
    kvist::Rect viewport;
    std::string query;
    uint64_t limit = 0;  // pre-results kept per result kind; 0 keeps all
  };

  // Estimates positions cheaply to order candidates before real distances.
  class DistanceCalculator {
   public:
    virtual ~DistanceCalculator() = default;
    virtual void SetViewport(const kvist::Rect& viewport) { m_viewport = viewport; }
    virtual void SetBeforeIsect(const SetPtr& set) = 0;
    virtual void SetAfterIsect(const SetPtr& set) = 0;
    // Smaller is nearer; 0xFFFFFFFF means no estimate.
    virtual uint32_t GetFastDistance(Type type, idset::IdValue value) const = 0;
    // Right after GetFastDistance of the value: the end of the run of ids from
    // the value's on that share its estimate (at least the next id).
    virtual uint32_t SameDistanceEnd(Type, idset::IdValue value) const {
      return idset::IdOf(value) + 1;
    }
    // A walk over the cells of ascending ids nearest first: before each ring
    // of cells, more(least) with the least estimate of any cell still to
    // come, false ending the walk; then visit(first, end, estimate) for each
    // of the ring's cells holding ids, once. False when the estimate has no
    // such order for the ids or a pass over them costs less, having called
    // neither, or when the walk gave up on the way, the cells it visited
    // visited again by that pass.
    using MoreRings = std::function<bool(uint32_t least)>;
    using CellVisit = std::function<void(uint32_t first, uint32_t end, uint32_t estimate)>;
    virtual bool WalkNearestFirst(Type, std::span<const idset::IdValue>, const MoreRings&,
                                  const CellVisit&) const {
      return false;
    }
    const kvist::Rect& GetViewport() const { return m_viewport; }

   protected:
    kvist::Rect m_viewport;
  };

  // Loaded sets go to the given cache, which other tiles' searches may share.
  Search(SearchContextFile& context, const SetCache& sets);
  ~Search() override = default;
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Forward search; the result stays valid until the next call on this object.
  const SearchResult& operator()(const Parameters& params);
  // The address points of the streets that match every token of the query, in the viewport.
  const SearchResult& FindAddresses(const Parameters& params);
  // The one-time setup and first reads of the tile's index, done when the
  // tile is attached rather than on the user's first keystroke.
  void Warm();
  // From any thread: the running call stops at its next polling point.
  void RequestTerminate() { m_stop.store(true, std::memory_order_relaxed); }
  bool IsStopped() const override { return m_stop.load(std::memory_order_relaxed); }

  SetPtr Intersect(const SetPtr& a, const SetPtr& b) const {
    return a && b ? IntersectImpl(a, b) : nullptr;
  }
  // Loads the sample's sets and merges each run of one kind into one set;
  // empty when a run meets nothing or a terminate request stands.
  std::vector<SetPtr> MergeSample(const std::vector<SetPtr>& sample);
  // One run's sets intersected, once per query: samples share runs. Null
  // when the run meets nothing or a terminate request stands.
  SetPtr MergeRun(std::span<const SetPtr> run);
  // Whether merging the sample would meet some run's sets whole: its join
  // is not at hand.
  bool MergingMeetsSetsWhole(const std::vector<SetPtr>& sample);
  // The run's join as this query met it or an earlier one kept it (null
  // when it met nothing); nothing when neither did.
  std::optional<SetPtr> JoinAtHand(std::span<const SetPtr> run);
  void MakeResults();

  virtual void Init() = 0;
  virtual SetPtr IntersectImpl(const SetPtr& a, const SetPtr& b) const = 0;
  virtual void FilterImpl(SetPtr& set) = 0;
  virtual SetPtr AddressByStreet(uint64_t tokenIndex) = 0;
  // What the sets, met in turn, hold cell by cell, where the strategy can
  // tell without the distance estimate prepared by the sets (only for
  // `merged` sets, which are met in turn whatever they hold, may it be);
  // null where it cannot.
  virtual std::unique_ptr<CellRecords> RecordsByCell(std::span<const SetPtr>, bool) const {
    return nullptr;
  }
  // The sets intersected in turn, in one go where the strategy knows a
  // cheaper way than set by set; null where it does not.
  virtual SetPtr IntersectAll(std::span<const SetPtr>) const { return nullptr; }

  SamplesGenerator& GetSamplesGenerator() { return m_samples; }
  const SearchContextFile& GetContext() const { return m_context; }

 protected:
  std::unique_ptr<DistanceCalculator> m_calculator;

 private:
  void Forward(const Parameters& params);
  void Addresses(const Parameters& params);
  void PushResults(const SetPtr& set, uint32_t rank, int32_t houseNumberToken, uint32_t unmatched);
  // Meets the sets in turn into `running`, the estimate prepared with each
  // set and after(running) called on each step (false ends it there). False,
  // the result marked interrupted, when a terminate request stands.
  bool MeetInTurn(const std::vector<SetPtr>& sets, SetPtr& running,
                  const std::function<bool(SetPtr&)>& after);
  // With a limit, pushes what meeting the sets in turn would push, cell by
  // cell nearest first, stopping where nothing farther can be kept: a
  // sample's sets, or its `merged` runs. False, for meeting them in turn,
  // when the strategy cannot tell what they hold by cell or the walk gave up.
  bool PushNearestFirst(const std::vector<SetPtr>& sets, bool merged, uint32_t rank,
                        int32_t houseNumberToken, uint32_t unmatched);
  // The walk takes at most this share of the steps of meeting the whole sets.
  static constexpr size_t kWalkShare = 8;

  std::atomic<bool> m_stop{false};
  SearchContextFile& m_context;
  SearchResult m_result;
  SamplesGenerator m_samples;
  PreResultAggregator m_aggregator;
};

}  // namespace search
