#include "lumora/offline/engine/forward/search.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "lumora/offline/engine/forward/ranking.hpp"

namespace search {

namespace {

uint32_t CodeUnits(const std::u32string& token) {
  return static_cast<uint32_t>(token.size());
}

// Each item's kind: its place in the list, its fields from the pre-result and
// the context, its score terms, then the list in ranked order.
template <class ItemT, class Calc>
void RankKind(std::vector<ItemT>& items, const std::vector<SearchResult::PreResult>& kept,
              Type type, const SearchContext& context, const kvist::Point& centre, Calc calc) {
  items.resize(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    const SearchResult::PreResult& r = kept[i];
    ItemT& item = items[i];
    item.id = r.id;
    item.errors = r.errors;
    item.place = r.place;
    item.score = static_cast<double>(r.rank);
    item.center = context.GetCenter(type, r.id);
    item.distance = ranking::Distance(centre, item.center);
    item.name = context.GetName(type, r.id);
    calc(item, r, context);
  }
  std::sort(items.begin(), items.end(), ranking::ItemBefore);
}

// The values whose ids the ascending id list holds, with their typo bits.
idset::VectorWithErrors KeepInView(const idset::VectorWithErrors& values,
                                   const std::vector<uint32_t>& ids) {
  idset::VectorWithErrors kept;
  const auto& vs = values.values;
  if (vs.empty() || ids.empty()) return kept;
  size_t i = 0;
  size_t j = 0;
  if (idset::IdOf(vs[0]) >= ids[0]) {
    j = std::lower_bound(ids.begin(), ids.end(), idset::IdOf(vs[0])) - ids.begin();
  } else {
    i = std::lower_bound(vs.begin(), vs.end(), ids[0], idset::IdBelow()) - vs.begin();
  }
  while (i < vs.size() && j < ids.size()) {
    const uint32_t id = idset::IdOf(vs[i]);
    if (id < ids[j]) {
      ++i;
    } else if (ids[j] < id) {
      ++j;
    } else {
      idset::impl::Vectored<idset::IdValue>{kept}(vs[i++]);
    }
  }
  return kept;
}

}  // namespace

Search::Search(SearchContextFile& context, const SetCache& sets)
    : m_context(context), m_samples(*this, context, sets) {}

namespace {

// Calls fn(run) for each run of one kind's sets of the sample, in order,
// until fn returns false; returns whether every call returned true.
template <class Fn>
bool ForEachRun(const std::vector<SetPtr>& sample, Fn&& fn) {
  for (size_t k = 0; k < sample.size();) {
    size_t end = k + 1;
    while (end < sample.size() && sample[end]->GetPredicateId() == sample[k]->GetPredicateId())
      ++end;
    if (!fn(std::span(sample).subspan(k, end - k))) return false;
    k = end;
  }
  return true;
}

}  // namespace

std::vector<SetPtr> Search::MergeSample(const std::vector<SetPtr>& sample) {
  std::vector<SetPtr> merged;
  const bool met = ForEachRun(sample, [&](std::span<const SetPtr> run) {
    SetPtr running = MergeRun(run);
    if (!running) return false;
    merged.push_back(std::move(running));
    return true;
  });
  return met ? merged : std::vector<SetPtr>{};
}

bool Search::MergingMeetsSetsWhole(const std::vector<SetPtr>& sample) {
  return !ForEachRun(sample, [&](std::span<const SetPtr> run) {
    return run.size() == 1 || JoinAtHand(run).has_value();
  });
}

std::optional<SetPtr> Search::JoinAtHand(std::span<const SetPtr> run) {
  auto& runs = m_samples.MergedRuns();
  std::vector<SetPtr> sets(run.begin(), run.end());
  if (const auto it = runs.find(sets); it != runs.end()) return it->second;
  auto kept = m_samples.FindJoin(run);
  if (kept) runs.emplace(std::move(sets), *kept);
  return kept;
}

SetPtr Search::MergeRun(std::span<const SetPtr> run) {
  if (IsStopped()) return nullptr;
  run[0]->Load();
  if (run.size() == 1) return run[0];
  if (auto known = JoinAtHand(run)) return *known;
  SetPtr running = run[0];
  for (const SetPtr& next : run.subspan(1)) {
    if (IsStopped()) return nullptr;
    next->Load();
    running = Intersect(running, next);
    const auto* final = dynamic_cast<const FinalSet*>(running.get());
    if (final == nullptr || final->Ids().empty()) {
      running = nullptr;
      break;
    }
  }
  return m_samples.MergedRuns()[std::vector<SetPtr>(run.begin(), run.end())] =
             m_samples.KeepJoin(run, running);
}

namespace {

// One sample's records as the aggregator takes them: its rank and house-number
// token, and its unmatched query text counted as errors.
class SampleRecords {
 public:
  SampleRecords(PreResultAggregator& aggregator, Type type, uint32_t rank, int32_t houseNumberToken,
                uint32_t unmatched)
      : m_aggregator(aggregator),
        m_type(type),
        m_rank(rank),
        m_houseNumberToken(houseNumberToken),
        m_unmatched(unmatched) {}

  // The typo count and the unmatched text add up, kept in a byte; more than
  // 255 stays at 255.
  uint8_t Errors(idset::IdValue v) const {
    return static_cast<uint8_t>(std::min<uint32_t>(idset::ErrorsOf(v) + m_unmatched, 255));
  }
  bool MayKeep(uint8_t errors) const { return m_aggregator.MayKeep(m_type, errors, m_rank); }
  bool MayKeep(uint8_t errors, uint32_t distance, uint32_t id = 0) const {
    return m_aggregator.MayKeep(m_type, errors, m_rank, distance, id);
  }
  void Push(idset::IdValue v, uint8_t errors, uint32_t distance, uint32_t place) {
    SearchResult::PreResult r;
    r.errors = errors;
    r.distance = distance;
    r.id = idset::IdOf(v);
    r.rank = m_rank;
    r.place = place;
    r.houseNumberToken = static_cast<int8_t>(m_houseNumberToken);
    m_aggregator.Push(m_type, r);
  }

 private:
  PreResultAggregator& m_aggregator;
  Type m_type;
  uint32_t m_rank;
  int32_t m_houseNumberToken;
  uint32_t m_unmatched;
};

}  // namespace

void Search::PushResults(const SetPtr& set, uint32_t rank, int32_t houseNumberToken,
                         uint32_t unmatched) {
  const auto* final = dynamic_cast<const FinalSet*>(set.get());
  if (final == nullptr) return;
  const Type type = final->GetResultType();
  SampleRecords records(m_aggregator, type, rank, houseNumberToken, unmatched);
  // Every record of the sample has at least the unmatched text as errors.
  if (!records.MayKeep(records.Errors(0))) return;
  const auto* withPlaces = dynamic_cast<const WithPlacesSet*>(final);
  const std::span<const idset::IdValue> ids(final->Ids().values);
  auto push = [&](size_t n, uint8_t errors, uint32_t distance) {
    records.Push(ids[n], errors, distance,
                 withPlaces && n < withPlaces->Places().size()
                     ? idset::IdOf(withPlaces->Places().values[n])
                     : kNoId);
  };
  // Nearest cells first, until no record of the cells left can be kept: the
  // fewest typos of the set bound the errors of every one of them.
  std::optional<uint8_t> fewestErrors;
  auto moreRings = [&](uint32_t least) {
    if (!fewestErrors) fewestErrors = records.Errors(search::FewestTypos(ids));
    return records.MayKeep(*fewestErrors, least);
  };
  auto pushCell = [&](uint32_t first, uint32_t end, uint32_t distance) {
    for (size_t n = std::lower_bound(ids.begin(), ids.end(), first, idset::IdBelow()) - ids.begin();
         n < ids.size() && idset::IdOf(ids[n]) < end; ++n) {
      const uint8_t errors = records.Errors(ids[n]);
      if (records.MayKeep(errors, distance)) push(n, errors, distance);
    }
  };
  if (m_aggregator.Limited() && m_calculator->WalkNearestFirst(type, ids, moreRings, pushCell))
    return;
  for (size_t n = 0; n < ids.size();) {
    const idset::IdValue v = ids[n];
    const uint8_t errors = records.Errors(v);
    // Only records that can still be kept are worth their distance.
    if (!records.MayKeep(errors)) {
      ++n;
      continue;
    }
    const uint32_t distance = m_calculator->GetFastDistance(type, v);
    if (!records.MayKeep(errors, distance)) {
      // The following ids of the same estimate fall below the cut as well
      // unless they have fewer errors.
      const uint32_t end = m_calculator->SameDistanceEnd(type, v);
      ++n;
      if (idset::ErrorsOf(v) == 0) {
        n = idset::Gallop(ids, n, end, idset::IdBelow());
      } else {
        while (n < ids.size() && idset::IdOf(ids[n]) < end && records.Errors(ids[n]) >= errors)
          ++n;
      }
      continue;
    }
    push(n++, errors, distance);
  }
}

bool Search::PushNearestFirst(const std::vector<SetPtr>& sets, bool merged, uint32_t rank,
                              int32_t houseNumberToken, uint32_t unmatched) {
  if (!m_aggregator.Limited() || IsStopped()) return false;
  for (const SetPtr& set : sets)
    set->Load();
  const std::unique_ptr<CellRecords> cells = RecordsByCell(sets, merged);
  if (!cells) return false;
  // Meeting merged sets in turn prepares the estimate with each set.
  if (merged) {
    for (const SetPtr& set : sets)
      m_calculator->SetBeforeIsect(set);
  }
  SampleRecords records(m_aggregator, cells->GetType(), rank, houseNumberToken, unmatched);
  if (!records.MayKeep(records.Errors(0))) return true;
  // The walk gives up before a ring once it has taken a share of the steps
  // of meeting the whole sets: then their records are far and sparse, and
  // meeting the whole sets pushes them (again, for the cells walked) at
  // little more than that share extra.
  const size_t budget = cells->WholeSteps() / kWalkShare;
  size_t steps = 0;
  bool gaveUp = false;
  std::optional<uint8_t> fewestErrors;
  // The cells that may hold records visited before the cut passed them:
  // once they are all, the walk is done.
  size_t visited = 0;
  auto moreRings = [&](uint32_t least) {
    if (!fewestErrors) fewestErrors = records.Errors(cells->FewestTypos());
    if (!records.MayKeep(*fewestErrors, least) || visited == cells->CellsThatMayHold())
      return false;
    gaveUp = steps > budget;
    return !gaveUp;
  };
  auto pushCell = [&](uint32_t first, uint32_t end, uint32_t distance) {
    // Past the cut, the cell's ids are not worth joining.
    if (!records.MayKeep(*fewestErrors, distance, first)) return;
    if (!cells->MayHold(first, end)) {
      ++steps;
      return;
    }
    ++visited;
    steps += (*cells)(first, end, [&](idset::IdValue v, uint32_t place) {
      const uint8_t errors = records.Errors(v);
      if (records.MayKeep(errors, distance)) records.Push(v, errors, distance, place);
    });
  };
  return m_calculator->WalkNearestFirst(cells->GetType(), cells->Bound(), moreRings, pushCell) &&
         !gaveUp;
}

const SearchResult& Search::operator()(const Parameters& params) {
  Forward(params);
  // What the query loaded beyond the set cache goes now, not at the next query.
  m_samples.ReleaseQuery();
  return m_result;
}

void Search::Forward(const Parameters& params) {
  m_stop.store(false, std::memory_order_relaxed);
  m_result.Clear();
  Tokenizer& tokenizer = m_context.GetTokenizer();
  if (!tokenizer.Set(params.query)) return;
  uint32_t queryLength = 0;
  for (const auto& token : tokenizer.Tokens())
    queryLength += CodeUnits(token);
  m_calculator->SetViewport(params.viewport);
  Init();
  if (!m_samples.PrepareSamples()) {
    m_result.interrupted = true;
    return;
  }
  m_aggregator.Init(params.limit);
  SamplesGenerator::Sample sample;
  SamplesGenerator::Rank rank;
  while (m_samples.GetSample(sample, rank)) {
    uint32_t sampleLength = 0;
    for (const SetPtr& set : sample)
      sampleLength += CodeUnits(set->GetToken());
    // Cell by cell, the runs of one kind need not be met in whole either;
    // without such runs to meet, the merged sets walk the same way.
    const uint32_t unmatched = queryLength - sampleLength;
    if (MergingMeetsSetsWhole(sample) &&
        PushNearestFirst(sample, false, rank.first, rank.second, unmatched)) {
      continue;
    }
    const std::vector<SetPtr> merged = MergeSample(sample);
    if (merged.empty()) continue;
    if (std::any_of(merged.begin(), merged.end(),
                    [](const SetPtr& s) { return !s->NeedToProcess(); })) {
      continue;
    }
    if (PushNearestFirst(merged, true, rank.first, rank.second, unmatched)) continue;
    SetPtr running = IntersectAll(merged);
    if (running) {
      for (const SetPtr& set : merged)
        m_calculator->SetBeforeIsect(set);
      FilterImpl(running);
      m_calculator->SetAfterIsect(running);
    } else if (!MeetInTurn(merged, running, [&](SetPtr& step) {
                 FilterImpl(step);
                 m_calculator->SetAfterIsect(step);
                 return true;
               })) {
      return;
    }
    if (!running) continue;
    PushResults(running, rank.first, rank.second, unmatched);
  }
  MakeResults();
}

bool Search::MeetInTurn(const std::vector<SetPtr>& sets, SetPtr& running,
                        const std::function<bool(SetPtr&)>& after) {
  for (const SetPtr& set : sets) {
    if (IsStopped()) {
      m_result.interrupted = true;
      return false;
    }
    m_calculator->SetBeforeIsect(set);
    running = running ? Intersect(running, set) : set;
    if (!after(running)) break;
  }
  return true;
}

void Search::Warm() {
  // Whole tokens of every kind walk the top of each names index and load
  // little; a damaged index shows itself to the search that reads it.
  try {
    (*this)({m_calculator->GetViewport(), "a 1 ", 1});
  } catch (...) {
  }
  m_result.Clear();
}

const SearchResult& Search::FindAddresses(const Parameters& params) {
  Addresses(params);
  m_samples.ReleaseQuery();
  return m_result;
}

void Search::Addresses(const Parameters& params) {
  m_stop.store(false, std::memory_order_relaxed);
  m_result.Clear();
  Tokenizer& tokenizer = m_context.GetTokenizer();
  if (!tokenizer.Set(params.query)) return;
  m_calculator->SetViewport(params.viewport);
  Init();
  SamplesGenerator::Sample sample;
  uint32_t queryLength = 0;
  for (size_t i = 0; i < tokenizer.Tokens().size(); ++i) {
    SetPtr set = AddressByStreet(i);
    m_samples.GetOrUpdateCache(set);
    sample.push_back(std::move(set));
    queryLength += CodeUnits(tokenizer.Tokens()[i]);
  }
  m_aggregator.InitInfinite();
  uint32_t sampleLength = 0;
  for (const SetPtr& set : sample)
    sampleLength += CodeUnits(set->GetToken());
  const std::vector<SetPtr> merged = MergeSample(sample);
  const bool usable =
      !merged.empty() &&
      std::all_of(merged.begin(), merged.end(), [](const SetPtr& s) { return s->NeedToProcess(); });
  SetPtr running;
  auto keepInView = [&](SetPtr& step) {
    auto* final = dynamic_cast<FinalSet*>(step.get());
    if (final == nullptr) return false;
    idset::SortedList<uint32_t> inView;
    m_context.ForEach(Type::Poi, m_calculator->GetViewport(),
                      [&](uint32_t id) { idset::impl::Vectored<uint32_t>{inView}(id); });
    if (!inView.sorted) {
      std::sort(inView.values.begin(), inView.values.end());
      inView.values.erase(std::unique(inView.values.begin(), inView.values.end()),
                          inView.values.end());
    }
    idset::VectorWithErrors kept = KeepInView(final->Ids(), inView.values);
    step = final->MakeCopy(kept);
    m_calculator->SetAfterIsect(step);
    return true;
  };
  if (usable && !MeetInTurn(merged, running, keepInView)) return;
  if (running) PushResults(running, 0, -1, queryLength - sampleLength);
  MakeResults();
}

void Search::MakeResults() {
  const kvist::Rect& v = m_calculator->GetViewport();
  const kvist::Point centre{(v.minX + v.maxX) * 0.5, (v.minY + v.maxY) * 0.5};
  m_result.center = centre;
  m_aggregator.Finish(Type::Poi);
  RankKind(m_result.pois, m_aggregator.Get(Type::Poi), Type::Poi, m_context, centre,
           ranking::CalcPoi);
  m_aggregator.Finish(Type::Street);
  RankKind(m_result.streets, m_aggregator.Get(Type::Street), Type::Street, m_context, centre,
           ranking::CalcStreet);
  m_aggregator.Finish(Type::Place);
  RankKind(m_result.places, m_aggregator.Get(Type::Place), Type::Place, m_context, centre,
           ranking::CalcPlace);
}

}  // namespace search
