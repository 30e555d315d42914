// Search keys of the mixed corpus: the library's strings::normalize against
// the same job done with ICU (NFKD, marks dropped, case folding).
#include <benchmark/benchmark.h>

#include <string>

#include "corpus.hpp"
#include "icu_search_key.hpp"
#include "lumora/text/search_key.hpp"

namespace {

std::size_t corpusBytes() {
  std::size_t bytes = 0;
  for (const auto& name : bench_text::placeNames())
    bytes += name.size();
  return bytes;
}

// Both ways must give the same keys, or the comparison means nothing.
std::string firstDifference() {
  bench_text::IcuSearchKey icuKey;
  for (const auto& name : bench_text::placeNames()) {
    const std::string ours = strings::normalize(name);
    const std::string icu = icuKey(name);
    if (ours != icu) return name + ": " + ours + " vs ICU " + icu;
  }
  return {};
}

template <typename KeyOf>
void runOverCorpus(benchmark::State& state, KeyOf keyOf) {
  static const std::string difference = firstDifference();
  if (!difference.empty()) {
    state.SkipWithError(("keys differ on " + difference).c_str());
    return;
  }
  const auto& names = bench_text::placeNames();
  for (auto _ : state) {
    for (const auto& name : names)
      benchmark::DoNotOptimize(keyOf(name));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpusBytes()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

void BM_Normalize(benchmark::State& state) {
  runOverCorpus(state, [](const std::string& name) { return strings::normalize(name); });
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);

void BM_NormalizeIcu(benchmark::State& state) {
  bench_text::IcuSearchKey icuKey;
  runOverCorpus(state, [&](const std::string& name) { return icuKey(name); });
}
BENCHMARK(BM_NormalizeIcu)->Unit(benchmark::kMillisecond);

}  // namespace
