// The worst case of preparing samples: ten tokens, each with a street, place,
// postcode and house-number set and the skip choice, 5^10 masks. The generator
// polls the stop flag once per (partial) sample it judges, so the polls count
// the work done.
#include <benchmark/benchmark.h>

#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/samples_generator.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using search::PredicateT;
using search::SetPtr;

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
  bool IsStopped() const override {
    ++m_polls;
    return false;
  }
  uint64_t Polls() const { return m_polls; }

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
  mutable uint64_t m_polls = 0;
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
  state.counters["polls_per_run"] =
      static_cast<double>(w.sets.Polls()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrepareSamplesWorstCase)->Unit(benchmark::kMillisecond);

}  // namespace
