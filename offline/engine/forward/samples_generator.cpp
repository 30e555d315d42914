#include "offline/engine/forward/samples_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "offline/engine/language/street_keys.hpp"

namespace search {

namespace {

bool Is(const SetPtr& s, PredicateT p) {
  return s && s->predicate == p;
}

bool HasMatchingHouse(const std::vector<SetPtr>& list) {
  return std::any_of(list.begin(), list.end(), [](const SetPtr& s) {
    return Is(s, PredicateT::House) && s->EstimateComplexity() != 0;
  });
}

}  // namespace

void SamplesGenerator::GetOrUpdateCache(SetPtr& set) {
  auto [slot, found] = m_cache.get(set->GetCacheKey());
  if (found && slot) {
    SetPtr cached = slot;
    AssignFromCache(set, cached);
    return;
  }
  slot = set;
  set->Load();
}

bool SamplesGenerator::PrepareSamples() {
  m_candidates.clear();
  m_samples.clear();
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
  uint32_t masks = 1;
  for (const auto& list : m_candidates)
    masks *= static_cast<uint32_t>(list.size());
  Sample sample;
  ReorderBufferT buffer;
  for (uint32_t mask = 0; mask < masks; ++mask) {
    if (m_predicates.IsStopped()) return false;
    GenerateSample(mask, sample);
    if (sample.empty()) continue;
    const auto houses = std::count_if(sample.begin(), sample.end(),
                                      [](const SetPtr& s) { return Is(s, PredicateT::House); });
    if (houses > 2 || !KeepsRuns(sample)) continue;
    ReorderSampleForIntersect(sample, buffer);
    m_samples.emplace_back(EstimateSampleComplexity(sample), mask);
  }
  std::sort(m_samples.begin(), m_samples.end());
  return true;
}

bool SamplesGenerator::KeepsRuns(const Sample& sample) {
  constexpr size_t kNone = SIZE_MAX;
  std::array<size_t, 8> last;
  last.fill(kNone);
  bool placeSeen = false;
  for (size_t k = 0; k < sample.size(); ++k) {
    const size_t q = sample[k]->GetPredicateId() & 7;
    if (last[q] != kNone && k != last[q] + 1) return false;
    last[q] = k;
    if (q == static_cast<size_t>(PredicateT::Place)) placeSeen = true;
    // A postcode may stand inside a run of place tokens.
    if (q == static_cast<size_t>(PredicateT::Postcode) && placeSeen) {
      last[static_cast<size_t>(PredicateT::Place)] = k;
    }
  }
  return true;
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
    const SetPtr& s = sample[k];
    const uint64_t own =
        s->predicate == PredicateT::House ? s->tokenIndex : s->EstimateComplexity();
    buffer.keys.emplace_back(
        own + uint64_t{m_predicates.GetIntersectPriority(s->predicate)} * 1000000000, k);
  }
  std::sort(buffer.keys.begin(), buffer.keys.end());
  buffer.sets.clear();
  for (const auto& [key, k] : buffer.keys)
    buffer.sets.push_back(sample[k]);
  sample.swap(buffer.sets);
}

uint64_t SamplesGenerator::EstimateSampleComplexity(const Sample& sample) const {
  if (sample.size() < 2) return 0;
  uint64_t m = sample[0]->EstimateComplexity();
  uint64_t total = 0;
  for (size_t k = 1; k < sample.size(); ++k) {
    const uint64_t c = sample[k]->EstimateComplexity();
    total += m_predicates.GetIntersectionComplexity(sample[k - 1]->predicate, m,
                                                    sample[k]->predicate, c);
    m = std::min(m, c);
  }
  return total;
}

SamplesGenerator::Rank SamplesGenerator::GetSampleRank(const Sample& sample) const {
  std::array<uint32_t, 8> count{};
  uint32_t t = 0;
  size_t h = sample.size();
  for (const SetPtr& s : sample) {
    ++count[m_predicates.GetRankPriority(s->predicate) & 7];
    if (s->predicate == PredicateT::Postcode || s->predicate == PredicateT::Street) ++t;
    if (s->predicate == PredicateT::House) h = std::min(h, s->tokenIndex);
  }
  uint32_t base = 0;
  for (uint32_t b = 0; b < 8; ++b)
    if (count[b] > 0) base += (count[b] + b) * (count[b] + b);
  if (h == sample.size()) return {base, -1};
  double r = t > 0 ? std::pow(static_cast<double>(base), std::min<uint32_t>(t, 3) + 1)
                   : std::sqrt(static_cast<double>(base));
  r += r > 0 ? 0.5 : -0.5;
  // Large powers saturate instead of wrapping.
  const auto rank = r >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(static_cast<int64_t>(r));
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
