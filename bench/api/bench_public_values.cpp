// Turning a core answer into public suggestions, as every keystroke does,
// against copying the same core records: the conversion should stay within
// a few copies of the answer.
#include <benchmark/benchmark.h>

#include "tests/api/values/core_answer_builder.hpp"

namespace LumoraSearch {
namespace {

constexpr size_t kResults = 50;

lumora::search::SearchResponse answer() {
  std::vector<lumora::search::SearchResult> results;
  for (size_t i = 0; i < kResults; ++i)
    results.push_back(test::fullCoreResult(i));
  return test::coreResponse(std::move(results), lumora::search::Point{13.4, 52.53});
}

void BM_ConvertResponse(benchmark::State& state) {
  const SearchResponse response(wrapCoreResponse(answer()));
  for (auto _ : state) {
    const auto coreResults = response.coreResponse->results();
    std::vector<std::shared_ptr<SearchSuggestion>> suggestions;
    std::vector<std::shared_ptr<SearchResult>> results;
    suggestions.reserve(coreResults->size());
    for (const auto& coreResult : *coreResults) {
      if (auto suggestion = SearchResponse::makeSuggestion(coreResult, response, results)) {
        suggestions.push_back(std::move(suggestion));
      }
    }
    benchmark::DoNotOptimize(suggestions.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kResults));
}
BENCHMARK(BM_ConvertResponse);

void BM_CopyCoreResponse(benchmark::State& state) {
  const auto response = answer();
  for (auto _ : state) {
    auto copy = response;
    benchmark::DoNotOptimize(copy.results->data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kResults));
}
BENCHMARK(BM_CopyCoreResponse);

}  // namespace
}  // namespace LumoraSearch

BENCHMARK_MAIN();
