// Offline search in an application without a run loop of its own: loads a
// region package, searches as the user types, resolves the first suggestion
// and finds the address at its coordinate.
//   offline_search REGION_PACKAGE_FOLDER [TEXT]
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <lumora/api/engines/search_engine.hpp>
#include <lumora/platform/common/cleanup_manager.hpp>
#include <lumora/platform/host/app_folders.hpp>
#include <lumora/platform/host/main_queue.hpp>

using namespace LumoraSearch;

namespace {

// "description reason", as a user should see the error.
std::string errorText(const SearchError& error) {
  auto info = error.errorUserInfo();
  return info[lumora::host::PlatformError::kLocalizedDescriptionKey] + " " +
         info[lumora::host::PlatformError::kLocalizedFailureReasonKey];
}

std::string addressText(const std::optional<Address>& address) {
  return address ? address->formattedAddress(Address::full).value_or("") : "";
}

// Hears the engine; every call comes on the main queue.
class Listener final : public SearchEngineDelegate {
 public:
  void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& list,
                          SearchEngine&) override {
    suggestions = list;
  }
  // Offline answers come here, with the full results beside the suggestions.
  void offlineResultsUpdated(const std::vector<std::shared_ptr<SearchResult>>&,
                             const std::vector<std::shared_ptr<SearchSuggestion>>& list,
                             SearchEngine&) override {
    suggestions = list;
  }
  void resultResolved(const std::shared_ptr<SearchResult>& result, SearchEngine&) override {
    resolved = result;
  }
  void searchErrorHappened(const SearchError& error, SearchEngine&) override {
    failure = errorText(error);
  }

  std::optional<std::vector<std::shared_ptr<SearchSuggestion>>> suggestions;
  std::shared_ptr<SearchResult> resolved;
  std::optional<std::string> failure;
};

// Runs the main queue's tasks on this thread until `done` holds, sleeping
// while there are none; false after a minute.
bool runMainQueueUntil(lumora::host::PumpedQueue& mainQueue, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done())
    if (mainQueue.drain() == 0 && !mainQueue.waitForTask(deadline)) return done();
  return true;
}

int run(const std::string& regionFolder, const std::string& typed) {
  // The application's own folders for its history, favorites and settings,
  // named before anything uses them.
  lumora::host::AppFolders::setApplicationId("com.example.offline-search");
  // This thread runs the main queue; that is chosen before anything uses it.
  const auto mainQueue = lumora::host::MainQueue::useHostDrain();

  // Offline search sends nothing to the service, but an engine needs a token.
  EngineSetup setup;
  setup.accessToken = "offline-only";
  auto created = SearchEngine::create(std::move(setup));
  if (!created) {
    std::fprintf(stderr, "%s\n", created.error().message.c_str());
    return 1;
  }
  const std::shared_ptr<SearchEngine> engine = *created;
  const auto listener = std::make_shared<Listener>();
  engine->setDelegate(listener);  // held weakly

  // The region goes into the engine's tile store. Progress and the end of the
  // load come on the store's threads; the result moves to the main queue.
  lumora::common::TileRegionLoadOptions load;
  load.source = regionFolder;
  load.networkRestriction = lumora::common::NetworkRestriction::DisallowAll;
  std::optional<SearchTileStore::RegionResult> loaded;
  engine->offlineManager()->tileStore()->loadTileRegion(
      "my-region", load,
      [](const lumora::common::TileRegionLoadProgress& progress) {
        std::fprintf(stderr, "loaded %llu of %llu tiles\n",
                     static_cast<unsigned long long>(progress.completedTileCount),
                     static_cast<unsigned long long>(progress.requiredTileCount));
      },
      [&loaded](SearchTileStore::RegionResult result) {
        lumora::host::MainQueue::get()->async([&loaded, result] { loaded = result; });
      });
  if (!runMainQueueUntil(*mainQueue, [&] { return loaded.has_value(); })) return 1;
  if (!*loaded) {
    std::fprintf(stderr, "the region did not load: %s\n", loaded->error().message.c_str());
    return 1;
  }

  // Offline mode starts once the engine has taken in the store's regions.
  bool offline = false;
  engine->setOfflineMode(SearchEngine::OfflineMode::enabled, [&offline] { offline = true; });
  if (!runMainQueueUntil(*mainQueue, [&] { return offline; })) return 1;

  // One search per keystroke, without waiting: only the answer to the text
  // typed last reaches the listener.
  for (size_t length = 1; length <= typed.size(); ++length)
    engine->search(typed.substr(0, length));
  runMainQueueUntil(*mainQueue, [&] { return listener->suggestions || listener->failure; });
  if (listener->failure || !listener->suggestions || listener->suggestions->empty()) {
    std::fprintf(stderr, "no suggestions: %s\n", listener->failure.value_or("").c_str());
    return 1;
  }
  std::printf("suggestions for \"%s\":\n", engine->query().c_str());
  for (const auto& suggestion : *listener->suggestions)
    std::printf("  %s, %s\n", suggestion->name().c_str(),
                addressText(suggestion->address()).c_str());

  // Selecting a suggestion resolves it into a result.
  engine->select(listener->suggestions->front());
  runMainQueueUntil(*mainQueue, [&] { return listener->resolved || listener->failure; });
  if (!listener->resolved) {
    std::fprintf(stderr, "not resolved: %s\n", listener->failure.value_or("").c_str());
    return 1;
  }
  const Coordinate where = listener->resolved->coordinate();
  std::printf("selected %s at latitude %.5f, longitude %.5f\n", listener->resolved->name().c_str(),
              where.latitude, where.longitude);

  // Reverse geocoding answers through its completion, on the main queue.
  bool reversed = false;
  engine->reverseGeocoding(ReverseGeocodingOptions(where), [&reversed](auto results) {
    reversed = true;
    if (!results) {
      std::fprintf(stderr, "reverse geocoding failed: %s\n", errorText(results.error()).c_str());
      return;
    }
    for (const auto& result : *results)
      std::printf("at that point: %s, %s\n", result->name().c_str(),
                  addressText(result->address()).c_str());
  });
  runMainQueueUntil(*mainQueue, [&] { return reversed; });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s REGION_PACKAGE_FOLDER [TEXT]\n", argv[0]);
    return 2;
  }
  const int code = run(argv[1], argc == 3 ? argv[2] : "main street 7");
  // Library threads stop before the process tears down what they use.
  lumora::common::CleanupManager::cleanup();
  return code;
}
