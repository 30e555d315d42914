#include "samples/engine_setup.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>

#include <lumora/api/engines/service_provider.hpp>
#include <lumora/platform/host/bundle_configuration.hpp>
#include <lumora/platform/host/main_queue.hpp>

namespace sample {
namespace {

using lumora::common::makeUnexpected;
using LumoraSearch::SearchEngine;

// What a region package holds besides its tiles: the list of them.
constexpr const char* kRegionPackageList = "tiles.list";

// The region id the sample's package is kept under: loading another package
// replaces the region.
constexpr const char* kRegionId = "sample";

// Offline search sends nothing to the service, but an engine is made with a
// token: the given one if there is one, else this stand-in.
constexpr const char* kOfflineOnlyToken = "offline-only";

// Applies to each wait, so an offline attach can wait up to 600 s in all.
constexpr std::chrono::seconds kLoadLimit{300};

lumora::common::Expected<std::shared_ptr<SearchEngine>, std::string> createEngine(
    std::string accessToken) {
  LumoraSearch::EngineSetup setup;
  setup.accessToken = std::move(accessToken);
  setup.supportOmni = true;
  auto engine = SearchEngine::create(std::move(setup));
  // Only the error's message survives; it becomes the string error these functions return.
  if (!engine) return makeUnexpected(engine.error().message);
  return *engine;
}

// Loads the package into the engine's offline tile store, tile progress on stderr.
lumora::common::Expected<void, std::string> loadRegionPackage(SearchSession& session,
                                                              const std::filesystem::path& region) {
  lumora::common::TileRegionLoadOptions options;
  options.source = region.string();
  options.networkRestriction = lumora::common::NetworkRestriction::DisallowAll;
  // Progress and the completion come on the tile store's threads, perhaps
  // after this function gave up waiting; the result moves to the main queue,
  // where the session waits.
  struct Load {
    std::optional<LumoraSearch::SearchTileStore::RegionResult> result;
    std::atomic<bool> showedProgress{false};
  };
  const auto load = std::make_shared<Load>();
  const auto cancelable = session.engine().offlineManager()->tileStore()->loadTileRegion(
      kRegionId, options,
      [load](const lumora::common::TileRegionLoadProgress& progress) {
        load->showedProgress = true;
        std::fprintf(stderr, "\rloading the region: %llu/%llu tiles",
                     static_cast<unsigned long long>(progress.completedTileCount),
                     static_cast<unsigned long long>(progress.requiredTileCount));
      },
      [load](LumoraSearch::SearchTileStore::RegionResult result) {
        lumora::host::MainQueue::get()->async(
            [load, result = std::move(result)] { load->result = result; });
      });
  const bool answered = session.pumpUntil([&] { return load->result.has_value(); }, kLoadLimit);
  if (load->showedProgress) std::fputc('\n', stderr);
  if (!answered) {
    // On timeout the load is cancelled. A completion that still arrives only writes into the
    // shared Load.
    cancelable->cancel();
    return makeUnexpected("the region in " + region.string() + " did not load within " +
                          std::to_string(kLoadLimit.count()) + " s");
  }
  // The result itself can hold an error; only the error's message is reported.
  if (!*load->result)
    return makeUnexpected("the region in " + region.string() +
                          " did not load: " + load->result->error().message);
  return {};
}

}  // namespace

lumora::common::Expected<void, std::string> attachOnlineEngine(SearchSession& session,
                                                               const std::string& baseUrl,
                                                               const Environment& getenv) {
  const char* token = getenv(kAccessTokenVariable);
  // A missing or empty token fails before the main configuration is touched.
  if (token == nullptr || *token == '\0')
    return makeUnexpected(std::string("online search needs an access token: set ") +
                          kAccessTokenVariable);
  lumora::host::PropertyListDictionary configuration;
  // The configuration holds only the base URL, and setMain replaces any earlier one.
  configuration.set(LumoraSearch::kBaseUrlKey, lumora::host::PropertyListValue(baseUrl));
  lumora::host::BundleConfiguration::setMain(
      std::make_shared<lumora::host::BundleConfiguration>(std::move(configuration)));
  auto engine = createEngine(token);
  if (!engine) return makeUnexpected(engine.error());
  session.attach(std::move(*engine));
  return {};
}

lumora::common::Expected<void, std::string> attachOfflineEngine(SearchSession& session,
                                                                const std::filesystem::path& region,
                                                                const Environment& getenv) {
  std::error_code error;
  // The error_code overload turns a missing or unreadable folder into false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(region / kRegionPackageList, error))
    return makeUnexpected("no region package in " + region.string() +
                          " (run scripts/demo to build the demo region, or pass --region with "
                          "the folder of a region package)");
  const char* token = getenv(kAccessTokenVariable);
  auto engine = createEngine(token != nullptr && *token != '\0' ? token : kOfflineOnlyToken);
  if (!engine) return makeUnexpected(engine.error());
  session.attach(std::move(*engine));

  // If loading fails, the engine stays attached to the session, but the error is returned.
  if (auto loaded = loadRegionPackage(session, region); !loaded) return loaded;

  // Shared so that a completion arriving after a timed-out wait still writes to live memory.
  const auto offline = std::make_shared<bool>(false);
  session.engine().setOfflineMode(SearchEngine::OfflineMode::enabled,
                                  [offline] { *offline = true; });
  if (!session.pumpUntil([&] { return *offline; }, kLoadLimit))
    return makeUnexpected("the engine did not take in the region within " +
                          std::to_string(kLoadLimit.count()) + " s");
  return {};
}

}  // namespace sample
