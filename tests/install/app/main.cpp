// Uses the installed library the way an application would, with helpers of
// its own named like the library's internals (own_helpers.hpp): loads the
// region package named on the command line into a search engine, searches
// it offline, and catches an error the library throws.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "api/engines/search_engine.hpp"
#include "own_helpers.hpp"
#include "platform/host/property_list_decoder.hpp"

namespace {

using LumoraSearch::SearchEngine;

// Answers come on the library's main queue thread; main waits for them.
class Waiter {
 public:
  void done(std::string outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    changed_.notify_all();
  }
  // The outcome, or "timed out" after a minute.
  std::string wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [this] { return !outcome_.empty(); });
    auto outcome = outcome_.empty() ? "timed out" : outcome_;
    outcome_.clear();
    return outcome;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string outcome_;
};

class Delegate final : public LumoraSearch::SearchEngineDelegate {
 public:
  explicit Delegate(Waiter& waiter) : waiter_(waiter) {}
  void suggestionsUpdated(const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>&,
                          SearchEngine&) override {
    waiter_.done("online answer");
  }
  void offlineResultsUpdated(
      const std::vector<std::shared_ptr<LumoraSearch::SearchResult>>&,
      const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>& suggestions,
      SearchEngine&) override {
    waiter_.done(suggestions.empty() ? "no suggestions" : suggestions.front()->name());
  }
  void resultResolved(const std::shared_ptr<LumoraSearch::SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const LumoraSearch::SearchError&, SearchEngine&) override {
    waiter_.done("search error");
  }

 private:
  Waiter& waiter_;
};

bool fail(const std::string& what) {
  std::fprintf(stderr, "consumer: %s\n", what.c_str());
  return false;
}

bool searchRegion(const std::string& region) {
  LumoraSearch::EngineSetup setup;
  setup.accessToken = "offline-only";
  auto created = SearchEngine::create(std::move(setup));
  if (!created) return fail("no engine");
  const auto engine = *created;

  Waiter waiter;
  lumora::common::TileRegionLoadOptions options;
  options.source = region;
  options.networkRestriction = lumora::common::NetworkRestriction::DisallowAll;
  engine->offlineManager()->tileStore()->loadTileRegion(
      "fixture", options, [](const lumora::common::TileRegionLoadProgress&) {},
      [&waiter](LumoraSearch::SearchTileStore::RegionResult loaded) {
        waiter.done(loaded ? "loaded" : loaded.error().message);
      });
  if (const auto loaded = waiter.wait(); loaded != "loaded") return fail("region: " + loaded);
  engine->setOfflineMode(SearchEngine::OfflineMode::enabled, [&waiter] { waiter.done("offline"); });
  if (const auto offline = waiter.wait(); offline != "offline") return fail("offline: " + offline);

  const auto delegate = std::make_shared<Delegate>(waiter);
  engine->setDelegate(delegate);
  engine->search("main street 7 springfield");
  const auto first = waiter.wait();
  std::printf("first suggestion: %s\n", first.c_str());
  return first == "7 Main Street" || fail("unexpected answer");
}

// The decoder throws from inside the library; its type must match here.
bool catchesLibraryError() {
  const lumora::host::PropertyListValue text(std::string("not a dictionary"));
  try {
    lumora::host::Decoder(text, {}).keyed();
  } catch (const lumora::host::DecodingError& error) {
    std::printf("caught: %s\n", error.debugDescription.c_str());
    return error.kind == lumora::host::DecodingError::Kind::TypeMismatch;
  } catch (...) {
    return fail("the library's error arrived as another type");
  }
  return fail("nothing thrown");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer <region package folder>\n");
    return 2;
  }
  const bool helpers = ownHelpersAnswer() || fail("an own helper is not the application's");
  const bool caught = catchesLibraryError();
  const bool searched = searchRegion(argv[1]);
  const bool ok = helpers && caught && searched;
  std::puts(ok ? "consumer ok" : "consumer failed");
  return ok ? 0 : 1;
}
