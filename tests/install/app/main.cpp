// Uses the installed library the way an application would, with helpers of
// its own named like the library's internals (own_helpers.hpp): names its own
// data folder, loads the region package named on the command line into a
// search engine, searches it offline, keeps the first result in its history,
// and catches an error the library throws. Its own macros come first, as an
// application's may, and its own include folder too.
#include "own_macros.hpp"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <lumora/api/engines/search_engine.hpp>
#include <lumora/api/engines/service_provider.hpp>
#include <lumora/platform/host/app_folders.hpp>
#include <lumora/platform/host/property_list_decoder.hpp>
#include "own_helpers.hpp"

namespace {

using LumoraSearch::SearchEngine;

constexpr const char* kApplicationId = "com.example.consumer";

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
      const std::vector<std::shared_ptr<LumoraSearch::SearchResult>>& results,
      const std::vector<std::shared_ptr<LumoraSearch::SearchSuggestion>>& suggestions,
      SearchEngine&) override {
    if (!results.empty()) firstResult = results.front();
    waiter_.done(suggestions.empty() ? "no suggestions" : suggestions.front()->name());
  }
  void resultResolved(const std::shared_ptr<LumoraSearch::SearchResult>&, SearchEngine&) override {}
  void searchErrorHappened(const LumoraSearch::SearchError&, SearchEngine&) override {
    waiter_.done("search error");
  }

  // Set before the waiter hears of the answer that brought it.
  std::shared_ptr<LumoraSearch::SearchResult> firstResult;

 private:
  Waiter& waiter_;
};

bool fail(const std::string& what) {
  std::fprintf(stderr, "consumer: %s\n", what.c_str());
  return false;
}

bool privateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_mode & 0777) == 0700;
}

// The history file lies in the application's own data folder, which the
// library made, with its parents, for the user alone.
bool keepsHistoryInItsOwnFolder(const LumoraSearch::SearchResult& result) {
  const auto& history = LumoraSearch::ServiceProvider::shared().localHistoryProvider();
  history->add(LumoraSearch::HistoryRecord(LumoraSearch::HistoryRecord::HistoryType::result, result,
                                           lumora::host::Date::now()));
  history->flush();
  const std::filesystem::path data = std::getenv("XDG_DATA_HOME");
  if (!std::filesystem::is_regular_file(data / kApplicationId / "historyrecords.bplist"))
    return fail("no history file in the application's folder");
  if (std::filesystem::exists(data / lumora::host::AppFolders::kDefaultApplicationId))
    return fail("the library's default folder was made");
  for (const auto& folder : {data.parent_path(), data, data / kApplicationId})
    if (!privateFolder(folder)) return fail(folder.string() + " is not a folder of mode 0700");
  return true;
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
  if (first != "7 Main Street") return fail("unexpected answer");
  return keepsHistoryInItsOwnFolder(*delegate->firstResult);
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
  if (!lumora::host::AppFolders::setApplicationId(kApplicationId)) {
    fail("the application id was refused");
    return 1;
  }
  const bool helpers = ownHelpersAnswer() || fail("an own helper is not the application's");
  const bool caught = catchesLibraryError();
  const bool searched = searchRegion(argv[1]);
  const bool ok = helpers && caught && searched;
  std::puts(ok ? "consumer ok" : "consumer failed");
  return ok ? 0 : 1;
}
