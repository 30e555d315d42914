#include "lumora/offline/engine/forward/samples_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "lumora/offline/engine/language/street_keys.hpp"
#include "lumora/offline/storage/util/radix_sort.hpp"

namespace search {

namespace {

using Records = std::vector<std::pair<uint64_t, uint32_t>>;

// Predicate kinds fit in three bits: rules and ranks count them in arrays of eight.
constexpr size_t kKinds = 8;
constexpr size_t kKindMask = kKinds - 1;
// Two house-number tokens at most, which together read as one house number.
constexpr int kMaxHouseNumbers = 2;
// Above any number of ids a set holds, so that priority orders before size.
constexpr uint64_t kPriorityWeight = 1000000000;
// Each postcode or street token raises the rank one power more, up to this many.
constexpr uint32_t kMaxRankPowers = 3;

bool Is(const SetPtr& s, PredicateT p) {
  return s && s->predicate == p;
}

bool HasMatchingHouse(const std::vector<SetPtr>& list) {
  return std::any_of(list.begin(), list.end(), [](const SetPtr& s) {
    return Is(s, PredicateT::House) && s->EstimateComplexity() != 0;
  });
}

// Sets of a kind stand together in priority order; house numbers keep query order.
uint64_t IntersectKey(const PredicateGen& predicates, SearchSet& set) {
  const uint64_t own =
      set.predicate == PredicateT::House ? set.tokenIndex : set.EstimateComplexity();
  return own + uint64_t{predicates.GetIntersectPriority(set.predicate)} * kPriorityWeight;
}

// The cost of intersecting sets in the given order, each read as (predicate,
// number of ids): every step pays for the smallest set so far against the next.
template <class Sets, class Read>
uint64_t IntersectionCost(const PredicateGen& predicates, const Sets& sets, Read read) {
  if (sets.size() < 2) return 0;
  auto [before, m] = read(sets[0]);
  uint64_t total = 0;
  for (size_t k = 1; k < sets.size(); ++k) {
    const auto [predicate, c] = read(sets[k]);
    total += predicates.GetIntersectionComplexity(before, m, predicate, c);
    m = std::min(m, c);
    before = predicate;
  }
  return total;
}

// The run rule fed one set at a time (positions count sets, not tokens), so
// that a partial sample can be judged: once broken it stays broken.
class Runs {
 public:
  Runs() { m_last.fill(kNone); }

  // False when a set of this predicate id breaks the run of its kind.
  bool Append(uint8_t predicateId) {
    const size_t q = predicateId & kKindMask;
    if (m_last[q] != kNone && m_size != m_last[q] + 1) return false;
    m_last[q] = m_size;
    if (q == kPlace) m_placeSeen = true;
    // A postcode may stand inside a run of place tokens.
    if (q == static_cast<size_t>(PredicateT::Postcode) && m_placeSeen) m_last[kPlace] = m_size;
    ++m_size;
    return true;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kPlace = static_cast<size_t>(PredicateT::Place);
  std::array<size_t, kKinds> m_last;
  size_t m_size = 0;
  bool m_placeSeen = false;
};

// What the rules and the cost estimate read of a candidate set, taken once.
struct Choice {
  uint64_t key;
  uint64_t complexity;
  PredicateT predicate;
};

// Walks the masks of the candidate lists depth first, token 0 first, and
// drops a partial sample as soon as it breaks a run or holds a third house
// number: sets added later cannot mend either, so no mask under it would be
// kept. Each kept mask is recorded with its complexity.
class PrunedMasks {
 public:
  PrunedMasks(const PredicateGen& predicates, const std::vector<std::vector<SetPtr>>& lists)
      : m_predicates(predicates) {
    for (const auto& list : lists) {
      auto& choices = m_lists.emplace_back();
      for (const SetPtr& set : list) {
        if (set)
          choices.push_back(
              Choice{IntersectKey(predicates, *set), set->EstimateComplexity(), set->predicate});
        else
          choices.push_back(std::nullopt);
      }
    }
    m_partial.reserve(m_lists.size());
  }

  // False when a terminate request stopped it; `records` then holds what was found.
  bool Run(Records& records) { return Visit(0, 0, 1, Runs{}, 0, records); }

 private:
  bool Visit(size_t token, uint32_t mask, uint32_t weight, const Runs& runs, int houses,
             Records& records) {
    if (m_predicates.IsStopped()) return false;
    if (token == m_lists.size()) {
      if (!m_partial.empty()) {
        records.emplace_back(IntersectionCost(m_predicates, m_partial,
                                              [](const Choice& c) {
                                                return std::pair{c.predicate, c.complexity};
                                              }),
                             mask);
      }
      return true;
    }
    const auto& choices = m_lists[token];
    const auto size = static_cast<uint32_t>(choices.size());
    for (uint32_t i = 0; i < size; ++i) {
      const uint32_t next = mask + i * weight;
      if (!choices[i]) {
        if (!Visit(token + 1, next, weight * size, runs, houses, records)) return false;
        continue;
      }
      const Choice& choice = *choices[i];
      const int withChoice = houses + (choice.predicate == PredicateT::House ? 1 : 0);
      Runs extended = runs;
      if (withChoice > kMaxHouseNumbers || !extended.Append(static_cast<uint8_t>(choice.predicate)))
        continue;
      // Kept in intersection order: by key, ties in token order.
      const auto at = std::upper_bound(m_partial.begin(), m_partial.end(), choice.key,
                                       [](uint64_t key, const Choice& c) { return key < c.key; }) -
                      m_partial.begin();
      m_partial.insert(m_partial.begin() + at, choice);
      const bool going = Visit(token + 1, next, weight * size, extended, withChoice, records);
      m_partial.erase(m_partial.begin() + at);
      if (!going) return false;
    }
    return true;
  }

  const PredicateGen& m_predicates;
  std::vector<std::vector<std::optional<Choice>>> m_lists;
  std::vector<Choice> m_partial;
};

// Orders the records as sorting the (complexity, mask) pairs would, in linear
// time: from the lowest byte of the mask to the highest of the complexity.
void SortRecords(Records& records) {
  kvist::util::RadixSortBy<12>(records, [](const std::pair<uint64_t, uint32_t>& r, int i) {
    return static_cast<uint8_t>(i < 4 ? r.second >> (8 * i) : r.first >> (8 * (i - 4)));
  });
}

}  // namespace

void SamplesGenerator::GetOrUpdateCache(const SetPtr& set) {
  Share(set, set->GetCacheKey());
}

SetPtr SamplesGenerator::Shared(const SetPtr& set) {
  Share(set, set->GetCacheKey());
  return set;
}

void SamplesGenerator::Share(const SetPtr& set, const SearchSet::Key& key) {
  // A set found empty before loads to nothing again.
  if (m_cache.KnownEmpty(key)) {
    set->loaded = true;
    return;
  }
  const auto final = std::dynamic_pointer_cast<FinalSet>(set);
  if (!final) throw std::logic_error("only sets of candidates are cached");
  if (auto kept = m_cache.Find(key)) return final->ShareFound(**kept);
  final->Load();
  if (!final->NeedToProcess()) return m_cache.AddEmpty(key);
  // The set itself is kept unless the cache has its content already; either
  // way nothing writes a loaded set again.
  const SetCache::KeptSet kept = m_cache.Put(key, final);
  if (kept != final) final->ShareFound(*kept);
}

namespace {

// The key of the join of a run, apart from every token's key: the run's keys,
// each token after its length. House numbers are joined into a set of their
// own, which reads its tokens' text, and are not kept.
std::optional<SearchSet::Key> JoinKey(std::span<const SetPtr> run) {
  if (run.size() < 2 || run.size() > UINT8_MAX || run[0]->predicate == PredicateT::House)
    return std::nullopt;
  SearchSet::Key joined{{},    run[0]->GetPredicateId(),        false, 0,
                        false, static_cast<uint8_t>(run.size())};
  for (const SetPtr& set : run) {
    const SearchSet::Key key = set->GetCacheKey();
    joined.token += static_cast<char32_t>(key.token.size());
    joined.token += key.token;
    joined.token += static_cast<char32_t>(key.complete | key.resultType << 1 | key.pretender << 9);
  }
  return joined;
}

}  // namespace

std::optional<SetPtr> SamplesGenerator::FindJoin(std::span<const SetPtr> run) const {
  const auto key = JoinKey(run);
  if (!key) return std::nullopt;
  if (m_cache.KnownEmpty(*key)) return SetPtr{};
  const auto kept = m_cache.Find(*key);
  if (!kept) return std::nullopt;
  // The join serves this query through a set of its own at the run's start.
  auto handle = (*kept)->MakeFor(run[0]->tokenIndex);
  handle->ShareFound(**kept);
  return handle;
}

SetPtr SamplesGenerator::KeepJoin(std::span<const SetPtr> run, const SetPtr& joined) {
  const auto key = JoinKey(run);
  if (!key) return joined;
  if (!joined) {
    m_cache.AddEmpty(*key);
    return joined;
  }
  const auto final = std::dynamic_pointer_cast<FinalSet>(joined);
  if (!final) throw std::logic_error("a join of a run holds no candidates");
  const SetCache::KeptSet kept = m_cache.Put(*key, final);
  if (kept != final) final->ShareFound(*kept);
  return joined;
}

void SamplesGenerator::ReleaseQuery() {
  m_candidates = {};
  m_samples = {};
  m_mergedRuns = {};
  m_next = 0;
}

bool SamplesGenerator::PrepareSamples() {
  m_candidates.clear();
  m_samples.clear();
  m_mergedRuns.clear();
  m_next = 0;
  const auto& tokenizer = m_context.GetTokenizer();
  const size_t n = std::min(tokenizer.Tokens().size(), kMaxTokens);
  for (size_t i = 0; i < n; ++i) {
    std::vector<SetPtr> list = m_predicates.ProcessToken(i);
    for (SetPtr& set : list) {
      if (m_predicates.IsStopped()) return false;
      GetOrUpdateCache(set);
    }
    m_candidates.push_back(std::move(list));
  }
  for (size_t i = 0; i < n; ++i) {
    if (m_predicates.IsStopped()) return false;
    const bool houseBefore = i > 0 && HasMatchingHouse(m_candidates[i - 1]);
    std::vector<SetPtr> kept;
    for (const SetPtr& set : m_candidates[i]) {
      // After a house number that matched, a house-number token may continue it.
      if ((houseBefore && Is(set, PredicateT::House)) || set->EstimateComplexity() != 0) {
        kept.push_back(set);
      }
    }
    m_candidates[i] = std::move(kept);
  }
  for (size_t i = 0; i < n; ++i) {
    if (m_predicates.IsStopped()) return false;
    auto& list = m_candidates[i];
    const bool postcode = std::any_of(list.begin(), list.end(),
                                      [](const SetPtr& s) { return Is(s, PredicateT::Postcode); });
    const bool unfinishedStopWord =
        i + 1 == tokenizer.Tokens().size() && !tokenizer.Prefix().empty() &&
        IsStopWordPrefix(m_context.GetSettings(), tokenizer.Tokens()[i]);
    if (postcode || HasMatchingHouse(list) || unfinishedStopWord || list.empty()) {
      list.push_back(nullptr);
    }
  }
  if (!PrunedMasks(m_predicates, m_candidates).Run(m_samples)) return false;
  SortRecords(m_samples);
  return true;
}

bool SamplesGenerator::KeepsRuns(const Sample& sample) {
  Runs runs;
  return std::all_of(sample.begin(), sample.end(),
                     [&](const SetPtr& s) { return runs.Append(s->GetPredicateId()); });
}

void SamplesGenerator::GenerateSample(uint32_t mask, Sample& sample) const {
  sample.clear();
  for (const auto& list : m_candidates) {
    const auto size = static_cast<uint32_t>(list.size());
    const SetPtr& choice = list[mask % size];
    mask /= size;
    if (choice) sample.push_back(choice);
  }
}

void SamplesGenerator::ReorderSampleForIntersect(Sample& sample, ReorderBufferT& buffer) const {
  buffer.keys.clear();
  for (uint32_t k = 0; k < sample.size(); ++k) {
    buffer.keys.emplace_back(IntersectKey(m_predicates, *sample[k]), k);
  }
  std::sort(buffer.keys.begin(), buffer.keys.end());
  buffer.sets.clear();
  for (const auto& [key, k] : buffer.keys)
    buffer.sets.push_back(sample[k]);
  sample.swap(buffer.sets);
}

uint64_t SamplesGenerator::EstimateSampleComplexity(const Sample& sample) const {
  return IntersectionCost(m_predicates, sample, [](const SetPtr& s) {
    return std::pair{s->predicate, s->EstimateComplexity()};
  });
}

SamplesGenerator::Rank SamplesGenerator::GetSampleRank(const Sample& sample) const {
  std::array<uint32_t, kKinds> count{};
  uint32_t t = 0;
  size_t h = sample.size();
  for (const SetPtr& s : sample) {
    ++count[m_predicates.GetRankPriority(s->predicate) & kKindMask];
    if (s->predicate == PredicateT::Postcode || s->predicate == PredicateT::Street) ++t;
    if (s->predicate == PredicateT::House) h = std::min(h, s->tokenIndex);
  }
  uint32_t base = 0;
  for (uint32_t b = 0; b < kKinds; ++b)
    if (count[b] > 0) base += (count[b] + b) * (count[b] + b);
  if (h == sample.size()) return {base, -1};
  double r = t > 0 ? std::pow(static_cast<double>(base), std::min(t, kMaxRankPowers) + 1)
                   : std::sqrt(static_cast<double>(base));
  r += r > 0 ? 0.5 : -0.5;
  // Large powers saturate instead of wrapping.
  const auto rank =
      r >= double{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(static_cast<int64_t>(r));
  return {rank, static_cast<int32_t>(h)};
}

bool SamplesGenerator::GetSample(Sample& sample, Rank& rank) {
  if (m_next == m_samples.size()) return false;
  GenerateSample(m_samples[m_next].second, sample);
  ReorderBufferT buffer;
  ReorderSampleForIntersect(sample, buffer);
  rank = GetSampleRank(sample);
  ++m_next;
  return true;
}

}  // namespace search
