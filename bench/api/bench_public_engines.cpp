// The public layer's engines and record providers.
// History add: one record added to a provider that already holds N realistic
// history records, until it is saved: the save re-encodes them all and
// rewrites the record file atomically. The same with the folder in memory
// (/dev/shm) leaves out the disk's flush latency, so what remains is the
// encoding and the system calls. The caller's part alone: the add returns
// before its save, which runs on the provider's queue.
// History open: a provider's first use reads the whole history file.
// Engine start with history: at the application's launch, the shared holder
// is made and the first engine created, until the engine's core history
// layer holds every one of the N records of the history file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "bench/api/history_records.hpp"
#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/records/history_record.hpp"
#include "lumora/api/records/local_data_provider.hpp"
#include "lumora/core/engine/shared_scheduler.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/main_queue.hpp"
#include "lumora/platform/host/pumped_queue.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using benchdata::historyRecord;
using LumoraSearch::HistoryRecord;

void historyAdd(benchmark::State& state, const std::string& base, bool waitForSave = true) {
  std::string pattern = base + "/lumora-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    state.SkipWithError(("no folder in " + base).c_str());
    return;
  }
  const std::filesystem::path folder = pattern;
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  const auto mainQueue = std::make_shared<lumora::host::PumpedQueue>("main");
  const auto previous = lumora::host::MainQueue::replace(mainQueue);
  {
    LumoraSearch::LocalDataProvider<HistoryRecord> provider;
    LumoraSearch::LocalDataProvider<HistoryRecord>::RecordsMap records;
    const auto count = static_cast<size_t>(state.range(0));
    for (size_t i = 0; i < count; ++i)
      records.emplace("poi." + std::to_string(i), historyRecord(i));
    provider.setRecordsMap(std::move(records));
    const auto added = historyRecord(count);
    for (auto _ : state) {
      provider.add(added);  // replaces itself: the provider keeps N + 1 records
      if (waitForSave) provider.flush();
      mainQueue->drain();
    }
    provider.flush();
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder / "historyrecords.bplist"));
  }
  lumora::host::MainQueue::replace(previous);
  lumora::host::FileManager::replaceDefault(nullptr);
  std::filesystem::remove_all(folder);
}
void BM_HistoryAdd(benchmark::State& state) {
  historyAdd(state, "/tmp");
}
BENCHMARK(BM_HistoryAdd)->Arg(1000)->Arg(10000)->Arg(16800)->Unit(benchmark::kMillisecond);

void BM_HistoryAddInMemoryFolder(benchmark::State& state) {
  historyAdd(state, "/dev/shm");
}
BENCHMARK(BM_HistoryAddInMemoryFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HistoryAddCaller(benchmark::State& state) {
  historyAdd(state, "/tmp", false);
}
BENCHMARK(BM_HistoryAddCaller)->Arg(1000)->Arg(16800)->Unit(benchmark::kMicrosecond);

// Waits for the user-record placeholders of one search.
class RecordsProbe final : public LumoraSearch::SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>& list,
                          LumoraSearch::SearchEngine&) override {
    std::vector<std::string> ids;
    for (const auto& suggestion : list)
      ids.push_back(suggestion->id());
    done.set_value(std::move(ids));
  }
  void resultResolved(const std::shared_ptr<LumoraSearch::SearchResult>&,
                      LumoraSearch::SearchEngine&) override {}
  void searchErrorHappened(const LumoraSearch::SearchError&, LumoraSearch::SearchEngine&) override {
    done.set_value({});
  }
  std::promise<std::vector<std::string>> done;
};

// Whether a search of `engine` finds the first and the last stored record by
// name.
bool historyLayerIsWhole(LumoraSearch::SearchEngine& engine, size_t count) {
  for (const size_t index : {size_t{0}, count - 1}) {
    auto probe = std::make_shared<RecordsProbe>();
    engine.setDelegate(probe);
    engine.search("Caf\u00e9 " + std::to_string(index));
    const auto ids = probe->done.get_future().get();
    if (std::find(ids.begin(), ids.end(), "poi." + std::to_string(index)) == ids.end())
      return false;
  }
  return true;
}

// The history file of an earlier run, of `count` records, in a new folder
// that the file manager serves.
std::filesystem::path writeHistory(size_t count) {
  char pattern[] = "/tmp/lumora-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  LumoraSearch::HistoryProvider earlier;
  LumoraSearch::HistoryProvider::RecordsMap records;
  for (size_t i = 0; i + 1 < count; ++i)
    records.emplace("poi." + std::to_string(i), historyRecord(i));
  earlier.setRecordsMap(std::move(records));
  earlier.add(historyRecord(count - 1));
  return folder;
}

// History open: a provider's first use, until it holds the N records of
// the history file.
void BM_HistoryOpen(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  const auto folder = writeHistory(count);
  size_t kept = 0;
  for (auto _ : state) {
    LumoraSearch::HistoryProvider provider;
    kept = provider.recordsMap().size();
  }
  state.counters["records_kept"] = static_cast<double>(kept);
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(folder / "historyrecords.bplist"));
  lumora::host::FileManager::replaceDefault(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryOpen)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_EngineStartWithHistory(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  const auto folder = writeHistory(count);
  // The service answers no suggestions: what a search finds is the layer's.
  lumora::test::LoopbackServer server(
      [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"suggestions": [], "response_uuid": "none"})", "application/json");
      },
      lumora::test::LoopbackServer::Connections::KeepAlive);
  lumora::host::PropertyListDictionary configuration;
  configuration.set(LumoraSearch::kBaseUrlKey, server.url(""));
  lumora::host::BundleConfiguration::setMain(
      std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));
  LumoraSearch::SearchOptions defaults;
  defaults.defaultDebounce = 0;

  bool whole = true;
  for (auto _ : state) {
    auto holder = std::make_shared<LumoraSearch::ServiceProvider>();
    auto engine = LumoraSearch::SearchEngine::create({"token", nullptr, defaults, true, holder});
    if (!engine) {
      state.SkipWithError("no engine");
      break;
    }
    // Layer edits run in order on the core's scheduler: once a task posted
    // now has run, every record is in the layer.
    std::promise<void> applied;
    lumora::search::sharedScheduler()->schedule([&applied] { applied.set_value(); });
    applied.get_future().wait();

    state.PauseTiming();
    whole = whole && historyLayerIsWhole(**engine, count);
    engine->reset();
    holder.reset();
    state.ResumeTiming();
  }
  if (!whole) state.SkipWithError("the history layer misses records");
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(folder / "historyrecords.bplist"));
  lumora::host::BundleConfiguration::setMain(nullptr);
  lumora::host::FileManager::replaceDefault(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EngineStartWithHistory)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
