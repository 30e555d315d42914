// Combines the candidate sets of a query's tokens into samples (one choice per
// token, a token may be skipped), drops samples that break the structural
// rules and hands the rest out cheapest first, each with its rank. Loaded
// sets outlive the query in a cache the tiles of one front share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lumora/offline/engine/context/search_context.hpp"
#include "lumora/offline/engine/forward/set_cache.hpp"

namespace search {

class SamplesGenerator {
 public:
  static constexpr size_t kMaxTokens = 10;
  using Sample = std::vector<SetPtr>;
  // (rank, index of the house-number token or -1).
  using Rank = std::pair<uint32_t, int32_t>;
  struct ReorderBufferT {
    Sample sets;
    std::vector<std::pair<uint64_t, uint32_t>> keys;
  };

  SamplesGenerator(PredicateGen& predicates, const SearchContext& context,
                   const SetCache& cache = SetCache())
      : m_cache(cache), m_predicates(predicates), m_context(context) {}

  // False when a terminate request stopped it.
  bool PrepareSamples();
  bool GetSample(Sample& sample, Rank& rank);
  // Loads the set with what the cache keeps under its key, or loads it and
  // keeps it there. The set stays the token's own.
  void GetOrUpdateCache(const SetPtr& set);
  // The set, loaded as GetOrUpdateCache loads it.
  SetPtr Shared(const SetPtr& set);
  // The join of a run of one kind's sets, as an earlier query kept it: null
  // when it was found empty, nothing when not kept. Keystrokes that go on
  // typing after a phrase meet its words again.
  std::optional<SetPtr> FindJoin(std::span<const SetPtr> run) const;
  // Keeps the run's join (null: empty); returns the set to use, perhaps a
  // kept one of the same content.
  SetPtr KeepJoin(std::span<const SetPtr> run, const SetPtr& joined);

  void GenerateSample(uint32_t mask, Sample& sample) const;
  void ReorderSampleForIntersect(Sample& sample, ReorderBufferT& buffer) const;
  uint64_t EstimateSampleComplexity(const Sample& sample) const;
  Rank GetSampleRank(const Sample& sample) const;
  // Whether the sample (in token order) keeps the sets of each kind together.
  static bool KeepsRuns(const Sample& sample);

  // Lets go of the query's candidates, samples and merged runs; the cache stays.
  void ReleaseQuery();
  // The query's runs of one kind's sets and what they merged into.
  std::map<std::vector<SetPtr>, SetPtr>& MergedRuns() { return m_mergedRuns; }
  // What the shared cache holds, of every tile.
  size_t CachedBytes() const { return m_cache.SetBytes(); }
  // This tile's part of the shared cache.
  const SetCache::Share& Cache() const { return m_cache; }

  const std::vector<std::vector<SetPtr>>& Candidates() const { return m_candidates; }
  size_t SamplesCount() const { return m_samples.size(); }

 private:
  void Share(const SetPtr& set, const SearchSet::Key& key);

  std::vector<std::vector<SetPtr>> m_candidates;
  std::vector<std::pair<uint64_t, uint32_t>> m_samples;
  std::map<std::vector<SetPtr>, SetPtr> m_mergedRuns;
  uint64_t m_next = 0;
  SetCache::Share m_cache;
  PredicateGen& m_predicates;
  const SearchContext& m_context;
};

}  // namespace search
