// The public engine in offline mode over demo regions of several sizes, as
// scripts/perf builds them with tools/demo_region: each keystroke of a typing
// script from the call to the delegate's answer on the main queue, the first
// keystroke after attaching a region against a warm one, and the live heap
// over 3,000 different searches. The regions come from LUMORA_DEMO_REGIONS,
// "name=tile store folder" pairs separated by commas; without it nothing runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/offline/engine/keystroke_timer.hpp"
#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/main_queue.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using namespace std::chrono_literals;
using LumoraSearch::SearchEngine;

// The bench thread is the main thread: it pumps the main queue while it waits.
const std::shared_ptr<lumora::host::PumpedQueue> mainQueue =
    std::make_shared<lumora::host::PumpedQueue>("main");

void pumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (mainQueue->drain() == 0) mainQueue->waitForTask(std::chrono::steady_clock::now() + 10ms);
  }
}

// Names and addresses of the demo regions, two with typos, and the one-letter
// and one-digit queries that match the most; typed letter by letter.
std::vector<std::string> TypingScript() {
  const char* typed[] = {"paris",
                         "berlin",
                         "london",
                         "lyon",
                         "marseille",
                         "hamburg",
                         "manchester",
                         "toulouse",
                         "rue victor hugo 12 paris",
                         "hauptstraße 3 berlin",
                         "baker street 7 london",
                         "frankfrut",  // typo: swapped letters
                         "berlni",     // typo: swapped letters
                         "s",
                         "1",
                         "mexico",
                         "new york"};
  std::vector<std::string> script;
  for (const std::string text : typed)
    for (size_t n = 1; n <= text.size(); ++n)
      script.push_back(text.substr(0, n));
  return script;
}

class Delegate final : public LumoraSearch::SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>& list,
                          SearchEngine&) override {
    answered(list.size());
  }
  void offlineResultsUpdated(
      const std::vector<std::shared_ptr<LumoraSearch::SearchResult>>&,
      const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>& list,
      SearchEngine&) override {
    answered(list.size());
  }
  void resultResolved(const std::shared_ptr<LumoraSearch::SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const LumoraSearch::SearchError&, SearchEngine&) override {
    failed = true;
    answered(0);
  }
  void answered(size_t results) {
    ++answers;
    lastResults = results;
  }

  size_t answers = 0;
  size_t lastResults = 0;
  bool failed = false;
};

// A public engine with its own record folder, the region's tile store as its
// offline manager's store, and a loopback service for whatever it reports.
class OfflineEngine {
 public:
  explicit OfflineEngine(const std::filesystem::path& region) {
    lumora::host::PropertyListDictionary configuration;
    configuration.set(LumoraSearch::kBaseUrlKey, service_.url(""));
    lumora::host::BundleConfiguration::setMain(
        std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));
    LumoraSearch::SearchOptions defaults;
    defaults.proximity = LumoraSearch::Coordinate{48.85, 2.35};
    char pattern[] = "/tmp/lumora-bench-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
    auto created = SearchEngine::create(
        {"token", nullptr, defaults, false, std::make_shared<LumoraSearch::ServiceProvider>()});
    lumora::host::FileManager::replaceDefault(nullptr);
    std::filesystem::remove_all(folder);
    if (!created) return;
    engine_ = *created;
    engine_->setDelegate(delegate_);
    engine_->offlineManager()->setTileStore(std::make_shared<LumoraSearch::SearchTileStore>(
        lumora::common::bindings::TileStore::createForPath(region), "token"));
  }
  ~OfflineEngine() {
    engine_.reset();
    mainQueue->drain();
    lumora::host::BundleConfiguration::setMain(nullptr);
  }

  bool ready() const { return engine_ != nullptr; }

  // Switches offline mode on: the core takes in the store's regions.
  void attach() {
    bool done = false;
    engine_->setOfflineMode(SearchEngine::OfflineMode::enabled, [&] { done = true; });
    pumpUntil([&] { return done; });
  }

  // One keystroke until its answer reaches the delegate; the results it shows.
  size_t keystroke(const std::string& query) {
    const size_t seen = delegate_->answers;
    engine_->search(query);
    pumpUntil([&] { return delegate_->answers > seen; });
    return delegate_->lastResults;
  }
  bool failed() const { return delegate_->failed; }

 private:
  lumora::test::LoopbackServer service_{[](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  }};
  std::shared_ptr<Delegate> delegate_ = std::make_shared<Delegate>();
  std::shared_ptr<SearchEngine> engine_;
};

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// CPU time of the whole process: the answer is worked out on the engine's
// threads, not the calling one.
double ProcessCpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall-time percentiles as the offline keystroke benchmark gives them; the
// cpu_ counters are the CPU time the whole process spent on a keystroke,
// which other processes on a busy machine do not inflate.
void BM_PublicOfflineKeystroke(benchmark::State& state, const std::filesystem::path& region) {
  OfflineEngine engine(region);
  if (!engine.ready()) return state.SkipWithError("no engine");
  engine.attach();
  const auto script = TypingScript();
  std::vector<double> cpu;
  benchdata::RunTypingScript(state, script, [&](const std::string& query) {
    const double start = ProcessCpuMillis();
    const size_t results = engine.keystroke(query);
    cpu.push_back(ProcessCpuMillis() - start);
    return results;
  });
  if (engine.failed()) state.SkipWithError("a search failed");
  cpu.erase(cpu.begin(), cpu.begin() + static_cast<std::ptrdiff_t>(script.size()));  // warming
  std::sort(cpu.begin(), cpu.end());
  auto at = [&](double p) {
    return cpu[static_cast<size_t>(p * static_cast<double>(cpu.size() - 1))];
  };
  state.counters["cpu_p50_ms"] = at(0.5);
  state.counters["cpu_p95_ms"] = at(0.95);
  state.counters["cpu_max_ms"] = cpu.back();
}

// The first keystroke after offline mode is switched on over a freshly
// attached region, against the same keystroke on another engine that has
// answered a different one since; and how long the switch took.
void BM_PublicFirstKeystroke(benchmark::State& state, const std::filesystem::path& region) {
  std::vector<double> attach, first, warm;
  for (auto _ : state) {
    for (auto* times : {&first, &warm}) {
      OfflineEngine engine(region);
      if (!engine.ready()) return state.SkipWithError("no engine");
      const auto start = std::chrono::steady_clock::now();
      engine.attach();
      attach.push_back(millisSince(start));
      if (times == &warm) engine.keystroke("hauptstraße 3 b");
      const auto typed = std::chrono::steady_clock::now();
      engine.keystroke("baker street 7 l");
      times->push_back(millisSince(typed));
    }
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["attach_ms"] = median(attach);
  state.counters["first_ms"] = median(first);
  state.counters["warm_ms"] = median(warm);
  state.counters["first_over_warm"] = median(first) / median(warm);
}

double LiveHeapMiB() {
  return static_cast<double>(mallinfo2().uordblks) / (1 << 20);
}

// The live heap after the 100th, 1,000th and 3,000th of 3,000 different
// searches, over what the engine held once the region was attached.
void BM_PublicOfflineHeap(benchmark::State& state, const std::filesystem::path& region) {
  const auto script = TypingScript();
  std::vector<std::string> queries;
  for (size_t k = 0; queries.size() < 3000; ++k)
    queries.push_back(script[k % script.size()] + " " + std::to_string(k / script.size() + 1));
  for (auto _ : state) {
    OfflineEngine engine(region);
    if (!engine.ready()) return state.SkipWithError("no engine");
    engine.attach();
    const double attached = LiveHeapMiB();
    for (size_t n = 0; n < queries.size(); ++n) {
      engine.keystroke(queries[n]);
      if (n + 1 == 100 || n + 1 == 1000 || n + 1 == 3000)
        state.counters["heap_mib_" + std::to_string(n + 1)] = LiveHeapMiB() - attached;
    }
    state.counters["heap_mib_attached"] = attached;
  }
}

std::vector<std::pair<std::string, std::filesystem::path>> Regions() {
  std::vector<std::pair<std::string, std::filesystem::path>> regions;
  const char* listed = ::getenv("LUMORA_DEMO_REGIONS");
  std::string rest = listed ? listed : "";
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string pair = rest.substr(0, comma);
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    if (const auto equals = pair.find('='); equals != std::string::npos)
      regions.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  return regions;
}

}  // namespace

int main(int argc, char** argv) {
  lumora::host::MainQueue::replace(mainQueue);
  const auto regions = Regions();
  if (regions.empty())
    std::fprintf(stderr,
                 "LUMORA_DEMO_REGIONS is not set (name=tile store folder,...): nothing to run; "
                 "scripts/perf builds the regions and sets it\n");
  for (const auto& [name, folder] : regions) {
    benchmark::RegisterBenchmark(("BM_PublicOfflineKeystroke/region:" + name).c_str(),
                                 BM_PublicOfflineKeystroke, folder)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_PublicFirstKeystroke/region:" + name).c_str(),
                                 BM_PublicFirstKeystroke, folder)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_PublicOfflineHeap/region:" + name).c_str(),
                                 BM_PublicOfflineHeap, folder)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
