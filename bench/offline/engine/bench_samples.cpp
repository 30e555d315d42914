// The worst case of preparing samples: ten tokens, each with a street, place,
// postcode and house-number set and the skip choice, 5^10 masks. Against it,
// the same enumeration token by token that drops a partial sample as soon as
// it breaks a run or holds a third house number, so no mask under it is built.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "offline/engine/forward/addr_sets.hpp"
#include "offline/engine/forward/samples_generator.hpp"
#include "offline/engine/forward/search_addr.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using search::PredicateT;
using search::SetPtr;
using Sample = search::SamplesGenerator::Sample;

constexpr size_t kTokens = 10;

// Hands out four non-empty sets per token, with the address strategy's priorities.
class FourSetsPerToken : public search::PredicateGen {
 public:
  explicit FourSetsPerToken(search::SearchContextAddr& context)
      : m_context(context), m_strategy(context) {}

  std::vector<SetPtr> ProcessToken(uint64_t i) override {
    return {Make<search::addr::StreetSet>(i, 30 + i), Make<search::addr::PlaceSet>(i, 5 + i),
            Make<search::addr::PostcodeSet>(i, 2), Make<search::addr::HouseSet>(i, 50 + i)};
  }
  uint8_t GetIntersectPriority(PredicateT p) const override {
    return m_strategy.GetIntersectPriority(p);
  }
  uint8_t GetRankPriority(PredicateT p) const override { return m_strategy.GetRankPriority(p); }
  uint64_t GetIntersectionComplexity(PredicateT a, uint64_t na, PredicateT b,
                                     uint64_t nb) const override {
    return m_strategy.GetIntersectionComplexity(a, na, b, nb);
  }
  bool IsStopped() const override { return false; }

 private:
  template <class T>
  SetPtr Make(size_t token, size_t count) {
    T set(token, m_context);
    idset::VectorWithErrors list;
    for (uint32_t id = 0; id < count; ++id)
      list.values.push_back(idset::MakeIdValue(id, 0));
    return set.MakeCopy(list);
  }

  search::SearchContextAddr& m_context;
  search::SearchAddr m_strategy;
};

struct WorstCase {
  enginetest::Tiles tiles{enginetest::AddressTile(enginetest::CityPoints())};
  FourSetsPerToken sets{tiles.Context()};
  WorstCase() { tiles.Context().GetTokenizer().Set("ka ro vel ni sta ber lin go mar tos "); }
};

void BM_PrepareSamplesWorstCase(benchmark::State& state) {
  WorstCase w;
  search::SamplesGenerator g(w.sets, w.tiles.Context());
  for (auto _ : state)
    benchmark::DoNotOptimize(g.PrepareSamples());
  double masks = 1;
  for (const auto& list : g.Candidates())
    masks *= static_cast<double>(list.size());
  state.counters["masks"] = masks;
  state.counters["samples"] = static_cast<double>(g.SamplesCount());
  state.counters["tokens"] = static_cast<double>(g.Candidates().size());
}
BENCHMARK(BM_PrepareSamplesWorstCase)->Unit(benchmark::kMillisecond);

// The mask enumeration of PrepareSamples as a depth-first walk over the
// tokens; a partial sample that breaks the rules ends its subtree.
class EarlyRejection {
 public:
  // Without `order`, survivors are only counted: the walk's own cost.
  EarlyRejection(const search::SamplesGenerator& g, bool order)
      : m_g(g), m_lists(g.Candidates()), m_order(order) {}

  size_t Run() {
    m_samples.clear();
    m_partial.clear();
    Walk(0, 0, 1, 0);
    std::sort(m_samples.begin(), m_samples.end());
    return m_samples.size();
  }
  uint64_t Visited() const { return m_visited; }

 private:
  void Walk(size_t token, uint32_t mask, uint32_t weight, int houses) {
    ++m_visited;
    if (token == m_lists.size()) {
      if (m_partial.empty()) return;
      if (!m_order) {
        m_samples.emplace_back(0, mask);
        return;
      }
      m_sample = m_partial;
      m_g.ReorderSampleForIntersect(m_sample, m_buffer);
      m_samples.emplace_back(m_g.EstimateSampleComplexity(m_sample), mask);
      return;
    }
    const auto& list = m_lists[token];
    const auto size = static_cast<uint32_t>(list.size());
    for (uint32_t choice = 0; choice < size; ++choice) {
      const SetPtr& set = list[choice];
      const uint32_t next = mask + choice * weight;
      if (!set) {
        Walk(token + 1, next, weight * size, houses);
        continue;
      }
      const int h = houses + (set->predicate == PredicateT::House ? 1 : 0);
      m_partial.push_back(set);
      if (h <= 2 && search::SamplesGenerator::KeepsRuns(m_partial))
        Walk(token + 1, next, weight * size, h);
      m_partial.pop_back();
    }
  }

  const search::SamplesGenerator& m_g;
  const std::vector<std::vector<SetPtr>>& m_lists;
  const bool m_order;
  Sample m_partial, m_sample;
  search::SamplesGenerator::ReorderBufferT m_buffer;
  std::vector<std::pair<uint64_t, uint32_t>> m_samples;
  uint64_t m_visited = 0;
};

void BM_EarlyRejectionWorstCase(benchmark::State& state) {
  WorstCase w;
  search::SamplesGenerator g(w.sets, w.tiles.Context());
  g.PrepareSamples();
  EarlyRejection walk(g, state.range(0) == 1);
  size_t samples = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(samples = walk.Run());
  if (samples != g.SamplesCount()) state.SkipWithError("early rejection kept other samples");
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["nodes_per_run"] =
      static_cast<double>(walk.Visited()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EarlyRejectionWorstCase)
    ->ArgName("ordered")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
