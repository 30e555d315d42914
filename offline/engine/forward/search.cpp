#include "offline/engine/forward/search.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "offline/engine/forward/ranking.hpp"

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

std::vector<SetPtr> Search::MergeSample(const std::vector<SetPtr>& sample) {
  std::vector<SetPtr> merged;
  for (size_t k = 0; k < sample.size();) {
    size_t end = k + 1;
    while (end < sample.size() && sample[end]->GetPredicateId() == sample[k]->GetPredicateId())
      ++end;
    SetPtr running = MergeRun(std::span(sample).subspan(k, end - k));
    if (!running) return {};
    merged.push_back(std::move(running));
    k = end;
  }
  return merged;
}

SetPtr Search::MergeRun(std::span<const SetPtr> run) {
  if (IsStopped()) return nullptr;
  run[0]->Load();
  if (run.size() == 1) return run[0];
  auto& runs = m_samples.MergedRuns();
  const auto [slot, fresh] = runs.try_emplace(std::vector<SetPtr>(run.begin(), run.end()));
  if (!fresh) return slot->second;
  SetPtr running = run[0];
  for (const SetPtr& next : run.subspan(1)) {
    if (IsStopped()) {
      runs.erase(slot);
      return nullptr;
    }
    next->Load();
    running = Intersect(running, next);
    const auto* final = dynamic_cast<const FinalSet*>(running.get());
    if (final == nullptr || final->ids.empty()) {
      running = nullptr;
      break;
    }
  }
  return slot->second = running;
}

void Search::PushResults(const SetPtr& set, uint32_t rank, int32_t houseNumberToken,
                         uint32_t unmatched) {
  const auto* final = dynamic_cast<const FinalSet*>(set.get());
  if (final == nullptr) return;
  const Type type = final->GetResultType();
  // The typo count and the unmatched query text add up, kept in a byte; more
  // than 255 stays at 255.
  auto errorsOf = [unmatched](idset::IdValue v) {
    return static_cast<uint8_t>(std::min<uint32_t>(idset::ErrorsOf(v) + unmatched, 255));
  };
  // Every record of the sample has at least the unmatched text as errors.
  if (!m_aggregator.MayKeep(type, errorsOf(0), rank)) return;
  const auto* withPlaces = dynamic_cast<const WithPlacesSet*>(final);
  const std::span<const idset::IdValue> ids(final->ids.values);
  auto push = [&](size_t n, uint8_t errors, uint32_t distance) {
    SearchResult::PreResult r;
    r.errors = errors;
    r.distance = distance;
    r.id = idset::IdOf(ids[n]);
    r.rank = rank;
    r.place = withPlaces && n < withPlaces->places.size()
                  ? idset::IdOf(withPlaces->places.values[n])
                  : kNoId;
    r.houseNumberToken = static_cast<int8_t>(houseNumberToken);
    m_aggregator.Push(type, r);
  };
  // Nearest cells first, until no record of the cells left can be kept: the
  // fewest typos of the set bound the errors of every one of them.
  std::optional<uint8_t> fewestErrors;
  auto moreRings = [&](uint32_t least) {
    if (!fewestErrors) {
      uint32_t typos = idset::kMaxErrors;
      for (size_t n = 0; n < ids.size() && typos > 0; ++n)
        typos = std::min(typos, idset::ErrorsOf(ids[n]));
      fewestErrors = errorsOf(typos);
    }
    return m_aggregator.MayKeep(type, *fewestErrors, rank, least);
  };
  auto pushCell = [&](uint32_t first, uint32_t end, uint32_t distance) {
    for (size_t n = std::lower_bound(ids.begin(), ids.end(), first, idset::IdBelow()) - ids.begin();
         n < ids.size() && idset::IdOf(ids[n]) < end; ++n) {
      const uint8_t errors = errorsOf(ids[n]);
      if (m_aggregator.MayKeep(type, errors, rank, distance)) push(n, errors, distance);
    }
  };
  if (m_aggregator.Limited() && m_calculator->WalkNearestFirst(type, ids, moreRings, pushCell))
    return;
  for (size_t n = 0; n < ids.size();) {
    const idset::IdValue v = ids[n];
    SearchResult::PreResult r;
    r.errors = errorsOf(v);
    // Only records that can still be kept are worth their distance.
    if (!m_aggregator.MayKeep(type, r.errors, rank)) {
      ++n;
      continue;
    }
    r.distance = m_calculator->GetFastDistance(type, v);
    if (!m_aggregator.MayKeep(type, r.errors, rank, r.distance)) {
      // The following ids of the same estimate fall below the cut as well
      // unless they have fewer errors.
      const uint32_t end = m_calculator->SameDistanceEnd(type, v);
      ++n;
      if (idset::ErrorsOf(v) == 0) {
        n = idset::Gallop(ids, n, end, idset::IdBelow());
      } else {
        while (n < ids.size() && idset::IdOf(ids[n]) < end && errorsOf(ids[n]) >= r.errors)
          ++n;
      }
      continue;
    }
    push(n++, r.errors, r.distance);
  }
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
    const std::vector<SetPtr> merged = MergeSample(sample);
    if (merged.empty()) continue;
    if (std::any_of(merged.begin(), merged.end(),
                    [](const SetPtr& s) { return !s->NeedToProcess(); })) {
      continue;
    }
    SetPtr running;
    for (const SetPtr& set : merged) {
      if (IsStopped()) {
        m_result.interrupted = true;
        return;
      }
      m_calculator->SetBeforeIsect(set);
      running = running ? Intersect(running, set) : set;
      FilterImpl(running);
      m_calculator->SetAfterIsect(running);
    }
    if (!running) continue;
    PushResults(running, rank.first, rank.second, queryLength - sampleLength);
  }
  MakeResults();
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
  if (usable) {
    for (const SetPtr& set : merged) {
      if (IsStopped()) {
        m_result.interrupted = true;
        return;
      }
      m_calculator->SetBeforeIsect(set);
      running = running ? Intersect(running, set) : set;
      auto* final = dynamic_cast<FinalSet*>(running.get());
      if (final == nullptr) break;
      idset::SortedList<uint32_t> inView;
      m_context.ForEach(Type::Poi, m_calculator->GetViewport(),
                        [&](uint32_t id) { idset::impl::Vectored<uint32_t>{inView}(id); });
      if (!inView.sorted) {
        std::sort(inView.values.begin(), inView.values.end());
        inView.values.erase(std::unique(inView.values.begin(), inView.values.end()),
                            inView.values.end());
      }
      idset::VectorWithErrors kept = KeepInView(final->ids, inView.values);
      running = final->MakeCopy(kept);
      m_calculator->SetAfterIsect(running);
    }
  }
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
