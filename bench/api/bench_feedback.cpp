// Feedback with a large screenshot, through a public engine to a loopback
// events endpoint: how long `sendEvent` keeps the caller, how long until the
// event arrived, and the process's peak resident memory on the way (reset
// before each iteration), for screenshots of N MiB.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/feedback/feedback_manager.hpp"
#include "lumora/api/records/favorite_record.hpp"
#include "lumora/platform/common/events_service.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/process_memory.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Takes a field name of the process status exactly as written there, colon included; the result is
// signed so that a peak minus a start value can be taken without unsigned wrap-around.
long residentKiB(const char* field) {
  return static_cast<long>(lumora::test::statusKb(field));
}

void BM_FeedbackScreenshot(benchmark::State& state) {
  std::atomic<size_t> arrived{0};
  // The handler runs on the server's threads, so the count of events requests is atomic; every
  // other path is answered with an empty JSON object as well.
  lumora::test::LoopbackServer server(
      [&](const httplib::Request& request, httplib::Response& response) {
        if (request.path.starts_with("/events/v2")) ++arrived;
        response.set_content("{}", "application/json");
      },
      lumora::test::LoopbackServer::Connections::KeepAlive);
  lumora::host::PropertyListDictionary configuration;
  // Both the engine's base URL and the events base URL setting point at the loopback server, so
  // the feedback event leaves the process only to this server.
  configuration.set(LumoraSearch::kBaseUrlKey, server.url(""));
  lumora::host::BundleConfiguration::setMain(
      std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));
  const auto settings = lumora::common::SettingsServiceFactory::getInstance(
      lumora::common::SettingsServiceStorageType::Persistent);
  settings->set(std::string(lumora::common::kEventsBaseUrlSettingsKey),
                lumora::feature::value(server.url("")));
  auto engine =
      LumoraSearch::SearchEngine::create({"token", nullptr, LumoraSearch::SearchOptions(), true});
  if (!engine) {
    state.SkipWithError("no engine");
    return;
  }
  const auto& manager = LumoraSearch::ServiceProvider::shared().feedbackManager();
  const auto record = std::make_shared<LumoraSearch::FavoriteRecord>(
      "fav", "Home", std::nullopt, LumoraSearch::Coordinate{52.5, 13.4}, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, std::nullopt, LumoraSearch::SearchResultType::POI(),
      LumoraSearch::SearchRequestOptions("", std::nullopt), std::nullopt);

  double callerSeconds = 0, deliverySeconds = 0;
  long peakGrowthKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto event = LumoraSearch::FeedbackEvent::fromRecord(record, std::nullopt, "text");
    // The argument is MiB, turned into bytes by shifting by 20: the argument 20 gives 20,971,520
    // bytes, each 0x5a.
    event->screenshotData = std::vector<uint8_t>(static_cast<size_t>(state.range(0)) << 20, 0x5a);
    const size_t before = arrived;
    // On Linux, writing "5" here resets the process's peak resident size to its current one, so
    // the VmHWM read after the send is the peak of this iteration alone.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long startKiB = residentKiB("VmRSS:");
    // Building the payload and resetting the peak stay outside the timed part.
    state.ResumeTiming();
    const auto start = Clock::now();
    manager->sendEvent(event, true);
    const auto returned = Clock::now();
    // The benchmark drops its own reference before waiting, so the memory measured afterwards is
    // not held by this loop.
    event.reset();
    // Polls each millisecond until the server has counted one more events request; this wait is
    // inside the timed part and ends the delivery time.
    while (arrived == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    callerSeconds += std::chrono::duration<double>(returned - start).count();
    deliverySeconds += std::chrono::duration<double>(Clock::now() - start).count();
    // Peak resident size of this iteration minus the resident size before it, kept as the largest
    // over all iterations.
    peakGrowthKiB = std::max(peakGrowthKiB, residentKiB("VmHWM:") - startKiB);
  }
  // Sums become per-iteration averages: with 3 iterations, caller times of 3, 4 and 5 ms give
  // caller_ms 4.
  const auto runs = static_cast<double>(state.iterations());
  state.counters["caller_ms"] = callerSeconds * 1000 / runs;
  state.counters["delivery_ms"] = deliverySeconds * 1000 / runs;
  state.counters["peak_growth_MiB"] = static_cast<double>(peakGrowthKiB) / 1024;
  // Teardown undoes the setup: the engine, then the events setting, then the main bundle
  // configuration.
  engine->reset();
  settings->erase(std::string(lumora::common::kEventsBaseUrlSettingsKey));
  lumora::host::BundleConfiguration::setMain(nullptr);
}
// Real time is used because delivery happens on other threads; three iterations per size keep the
// 200 MiB case short.
BENCHMARK(BM_FeedbackScreenshot)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
