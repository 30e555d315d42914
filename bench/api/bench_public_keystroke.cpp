// One keystroke through the public search engine (answer delivered to the
// delegate on the main queue) and through the place-autocomplete facade
// (answer delivered to the completion on the main queue) against the same
// keystroke through the core engine alone, all against a loopback service
// giving ten results.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "bench/support/ten_result_answer.hpp"
#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/facades/place_autocomplete.hpp"
#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "tests/support/fake_service.hpp"

namespace {

using lumora::test::LoopbackServer;

using benchdata::tenResultAnswer;

// Steady-clock nanoseconds; the server thread stamps with the same clock, so a stamp and a later
// reading on the bench thread can be subtracted.
int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// `arrived`, when given, takes the time each request reaches the service.
LoopbackServer makeServer(std::atomic<int64_t>* arrived = nullptr) {
  // The answer text is built once and captured; each request overwrites the stamp, so it holds the
  // arrival of the latest request.
  return LoopbackServer(
      [answer = tenResultAnswer(), arrived](const httplib::Request&, httplib::Response& response) {
        if (arrived) arrived->store(nowNs());
        response.set_content(answer, "application/json");
      },
      LoopbackServer::Connections::KeepAlive);
}

// Keystrokes cycle through these by index modulo 4: the fifth keystroke types "c" again.
const std::string kQueries[] = {"c", "ca", "caf", "cafe"};

// Fulfils the promise that `done` points at; the benchmark points it at a fresh promise before
// each search, and an error counts as zero suggestions.
class Waiter final : public LumoraSearch::SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>& list,
                          LumoraSearch::SearchEngine&) override {
    done->set_value(list.size());
  }
  void resultResolved(const std::shared_ptr<LumoraSearch::SearchResult>&,
                      LumoraSearch::SearchEngine&) override {}
  void searchErrorHappened(const LumoraSearch::SearchError&, LumoraSearch::SearchEngine&) override {
    done->set_value(0);
  }
  std::promise<size_t>* done = nullptr;
};

void BM_PublicKeystroke(benchmark::State& state) {
  LoopbackServer server = makeServer();
  lumora::host::PropertyListDictionary configuration;
  configuration.set(LumoraSearch::kBaseUrlKey, server.url(""));
  lumora::host::BundleConfiguration::setMain(
      std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));
  LumoraSearch::SearchOptions defaults;
  // Zero debounce, so a keystroke's time is the search and its delivery, not a wait.
  defaults.defaultDebounce = 0;
  defaults.proximity = LumoraSearch::Coordinate{52.5, 13.4};
  // Record providers of its own, over an empty Application Support folder.
  char pattern[] = "/tmp/lumora-bench-XXXXXX";
  // The file manager serves the empty folder only while the engine is created; the folder is
  // removed right after.
  const std::filesystem::path folder = ::mkdtemp(pattern);
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  auto engine = LumoraSearch::SearchEngine::create(
      {"token", nullptr, defaults, true, std::make_shared<LumoraSearch::ServiceProvider>()});
  lumora::host::FileManager::replaceDefault(nullptr);
  std::filesystem::remove_all(folder);
  if (!engine) {
    state.SkipWithError("no engine");
    return;
  }
  auto waiter = std::make_shared<Waiter>();
  (*engine)->setDelegate(waiter);
  size_t keystroke = 0;
  for (auto _ : state) {
    std::promise<size_t> done;
    // The promise lives on this iteration's stack and stays valid until its future's get returns
    // below.
    waiter->done = &done;
    (*engine)->search(kQueries[keystroke++ % 4]);
    // Blocks until the delegate answers; zero suggestions, or an error, marks the run as failed.
    if (done.get_future().get() == 0) state.SkipWithError("search failed");
  }
  lumora::host::BundleConfiguration::setMain(nullptr);
}
// Real time, since the answer is produced on other threads while this one waits.
BENCHMARK(BM_PublicKeystroke)->UseRealTime();

void BM_CoreKeystroke(benchmark::State& state) {
  LoopbackServer server = makeServer();
  // The core engine against the same server, without the public layer or the main queue in
  // between.
  lumora::search::SearchEngine engine({"token", server.url(""), lumora::search::ApiType::Omni,
                                       "questra-ios/1.0.0-rc.8", std::nullopt},
                                      nullptr);
  lumora::search::SearchOptions options;
  options.requestDebounce = 0;
  // The same place as the public proximity, given in the opposite coordinate order.
  options.proximity = lumora::search::Point{13.4, 52.5};
  size_t keystroke = 0;
  for (auto _ : state) {
    std::promise<size_t> done;
    // An absent result list counts as zero, which the loop treats as failure.
    engine.search(kQueries[keystroke++ % 4], {}, options, [&](lumora::search::SearchResponse r) {
      done.set_value(r.results ? r.results->size() : 0);
    });
    if (done.get_future().get() == 0) state.SkipWithError("search failed");
  }
}
// Wall time for the same reason as the public keystroke.
BENCHMARK(BM_CoreKeystroke)->UseRealTime();

// Each keystroke timed from the call (argument 0), or from the request's
// arrival at the service (argument 1), to the answer. The facade always asks
// with a debounce of 300 ms, which lies between the two; so that the waits do
// not count, the number of keystrokes is fixed.
template <typename Keystroke>
void timeKeystrokes(benchmark::State& state, const std::atomic<int64_t>& arrived,
                    Keystroke keystroke) {
  const bool fromArrival = state.range(0) == 1;
  size_t count = 0;
  for (auto _ : state) {
    const int64_t start = nowNs();
    std::promise<size_t> done;
    keystroke(kQueries[count++ % 4], done);
    if (done.get_future().get() == 0) state.SkipWithError("search failed");
    // Manual time: with argument 0 it runs from the call, with argument 1 from the latest
    // request's arrival; a call at 0 ms, an arrival at 300.4 ms and an answer at 302 ms give 302
    // ms and 1.6 ms.
    state.SetIterationTime(static_cast<double>(nowNs() - (fromArrival ? arrived.load() : start)) *
                           1e-9);
  }
}

void BM_AutocompleteKeystroke(benchmark::State& state) {
  std::atomic<int64_t> arrived{0};
  LoopbackServer server = makeServer(&arrived);
  lumora::host::PropertyListDictionary configuration;
  configuration.set(LumoraSearch::kBaseUrlKey, server.url(""));
  lumora::host::BundleConfiguration::setMain(
      std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));
  // The facade is created with the token alone; its base URL comes from the main bundle
  // configuration set above.
  auto autocomplete = LumoraSearch::PlaceAutocomplete::Facade::create("token");
  if (!autocomplete) {
    state.SkipWithError("no facade");
    return;
  }
  const LumoraSearch::PlaceAutocomplete::Options options;
  const LumoraSearch::Coordinate proximity{52.5, 13.4};
  timeKeystrokes(state, arrived, [&](const std::string& query, std::promise<size_t>& done) {
    (*autocomplete)->suggestions(query, std::nullopt, proximity, options, [&](auto suggestions) {
      done.set_value(suggestions ? suggestions->size() : 0);
    });
  });
  lumora::host::BundleConfiguration::setMain(nullptr);
}
// Thirty fixed keystrokes per argument; UseManualTime takes the times set in the loop rather than
// the loop's wall clock.
BENCHMARK(BM_AutocompleteKeystroke)
    ->ArgName("fromRequestArrival")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

// The core alone with the options the facade sends.
void BM_CoreKeystrokeAutocompleteOptions(benchmark::State& state) {
  std::atomic<int64_t> arrived{0};
  LoopbackServer server = makeServer(&arrived);
  lumora::search::SearchEngine engine({"token", server.url(""), lumora::search::ApiType::Omni,
                                       "questra-ios/1.0.0-rc.8", std::nullopt},
                                      nullptr);
  const LumoraSearch::PlaceAutocomplete::Options publicOptions;
  const LumoraSearch::Coordinate proximity{52.5, 13.4};
  // Public search options built from the facade's default language and filter types, then
  // converted with toCore, so that the core gets the facade's request.
  const auto options =
      LumoraSearch::SearchOptions({}, std::vector{publicOptions.language.languageCode()}, 10,
                                  std::nullopt, proximity, std::nullopt, proximity, std::nullopt,
                                  std::nullopt, publicOptions.filterTypes(), true)
          .toCore();
  // The same timing helper as the facade benchmark, so the two results compare directly.
  timeKeystrokes(state, arrived, [&](const std::string& query, std::promise<size_t>& done) {
    engine.search(query, {}, options, [&](lumora::search::SearchResponse response) {
      done.set_value(response.results ? response.results->size() : 0);
    });
  });
}
BENCHMARK(BM_CoreKeystrokeAutocompleteOptions)
    ->ArgName("fromRequestArrival")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
