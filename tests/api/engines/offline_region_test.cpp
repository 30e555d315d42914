// Offline regions through the public tile store: region packages loaded from
// a folder or a loopback server, with progress and cancel, then searched
// offline by the real core through the offline manager.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/engines/search_offline_manager.hpp"
#include "lumora/api/engines/tile_region_load_options_builder.hpp"
#include "tests/api/engines/main_queue_fixture.hpp"
#include "tests/api/engines/region_package.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tests/support/loopback_server.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;
namespace common = lumora::common;
namespace core = lumora::search;
using common::TileRegionLoadProgress;
using Case = TileRegionError::Case;

// An empty addressTileBytes uses the real fixture address tile. Any other bytes replace it, which
// is how the corrupt-tile test builds its package. The version sets the package's data version.
struct Package : test::RegionPackage {
  static Package fixtureRegion(std::string addressTileBytes = {}, std::string version = "1") {
    Package package;
    package.variant.version = std::move(version);
    package.add({5, 0, 0}, core::fixture::BoundaryTile());
    if (addressTileBytes.empty())
      package.add({6, 0, 1}, core::fixture::AddressTile());
    else
      package.add({6, 0, 1}, std::move(addressTileBytes));
    return package;
  }
};

using test::LoadJournal;

// Index errors and changes the core announces.
struct IndexJournal : core::OfflineIndexObserver {
  void onIndexChanged(const core::OfflineIndexChangeEvent& e) override {
    add("changed " + e.region);
  }
  void onError(const core::OfflineIndexError& e) override {
    add("error " + e.region + " " + e.tile);
  }
  // Observer calls may come from core threads, so lines is changed only under the mutex, and every
  // waiter is woken to check again.
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
    changed.notify_all();
  }
  // Checks the predicate under the lock after each notify. Returns false if it is still unmet
  // after 10 seconds.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& seen) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return seen(lines); });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;
};

class OfflineRegionTest : public test::MainQueueTest {
 protected:
  void TearDown() override {
    // Released in order of dependence: the manager holds engine_, and engine_ wraps core_.
    manager_.reset();
    engine_.reset();
    core_.reset();
    MainQueueTest::TearDown();
  }

  common::TileRegionLoadOptions from(std::string source) {
    auto options = buildTileRegionLoadOptions({}, {}, {}, false, {}, {});
    options->source = std::move(source);
    return *options;
  }

  // The progress and finish callbacks capture the journal by reference. load blocks in
  // journal.wait() until the load finishes.
  SearchTileStore::RegionResult load(const std::string& id, std::string source,
                                     LoadJournal& journal) {
    store_->loadTileRegion(
        id, from(std::move(source)), [&](const auto& p) { journal.progress(p); },
        [&](auto r) { journal.finish(std::move(r)); });
    return journal.wait();
  }

  // Attaches the store through the offline manager and searches it offline.
  std::vector<std::string> offlineNames(const std::string& query) {
    bool attached = false;
    manager_->setTileStore(store_, [&] { attached = true; });
    EXPECT_EQ(manager_->tileStore(), store_);  // at once, before the completion
    EXPECT_TRUE(pumpUntil([&] { return attached; }));
    return searchNames(query);
  }
  // Searches the attached store offline.
  std::vector<std::string> searchNames(const std::string& query) {
    std::shared_ptr<const CoreSearchResponseProtocol> answer;
    // Empty query options. Delivery comes through the main queue, so this pumps until the answer
    // is set. No answer, or no results, gives an empty list.
    engine_->searchOffline(query, {}, {}, [&](auto response) { answer = response; });
    EXPECT_TRUE(pumpUntil([&] { return answer != nullptr; }));
    std::vector<std::string> names;
    if (!answer) return names;
    const auto results = answer->results();
    if (!results) return names;
    // Only the first name of each result is taken.
    for (const auto& result : *results)
      names.push_back(result->names().front());
    return names;
  }

  core::fixture::TileFiles folder_;
  // The core is given a loopback online endpoint. The tests here search only offline.
  std::shared_ptr<core::SearchEngine> core_ = std::make_shared<core::SearchEngine>(
      core::EngineOptions{"token", "http://127.0.0.1:9", core::ApiType::Omni, {}, {}}, nullptr);
  std::shared_ptr<CoreSearchEngineProtocol> engine_ = makeCoreSearchEngine(core_);
  std::shared_ptr<SearchTileStore> store_ =
      std::make_shared<SearchTileStore>("token", folder_.folder() / "store");
  // The manager starts with a separate "default" store. offlineNames swaps in store_.
  std::shared_ptr<SearchOfflineManager> manager_ = std::make_shared<SearchOfflineManager>(
      engine_, std::make_shared<SearchTileStore>("token", folder_.folder() / "default"));
};

TEST_F(OfflineRegionTest, AFolderPackageLoadsWithProgressAndIsSearchedOffline) {
  Package::fixtureRegion().writeTo(folder_.folder() / "package");
  LoadJournal journal;
  const auto region = load("berlin/../x", (folder_.folder() / "package").string(), journal);
  ASSERT_TRUE(region) << region.error().message;
  EXPECT_EQ(region->id, "berlin/../x");
  // Progress is given as (completed, total) tile counts: before the first of the two tiles, after
  // one, and after both.
  const std::vector<std::pair<uint64_t, uint64_t>> steps{{0, 2}, {1, 2}, {2, 2}};
  EXPECT_EQ(journal.steps, steps);
  // The id stays inside the store's folder.
  EXPECT_FALSE(std::filesystem::exists(folder_.folder() / "x"));

  EXPECT_EQ(offlineNames("Potsdam"), std::vector<std::string>{"Potsdam"});

  std::optional<SearchTileStore::RegionResult> removed;
  bool onMain = false;
  // The removal completion is checked to run on the main queue.
  store_->removeTileRegion("berlin/../x", [&](auto r) {
    onMain = mainQueue_->isCurrent();
    removed = std::move(r);
  });
  ASSERT_TRUE(pumpUntil([&] { return removed.has_value(); }));
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(*removed);
}

// The region loaded again (an update of the package, or the application
// loading it twice) while the application searches it: every search answers,
// from the old tiles or the new ones, whatever data version each load brings.
TEST_F(OfflineRegionTest, ARegionLoadedAgainWhileSearchesRunAnswersEverySearch) {
  constexpr int kSearches = 200;
  const struct {
    const char* what;
    std::vector<std::string> versions;  // of the packages loaded in turn
  } cases[] = {
      {"the same data version", {"1"}},
      {"alternating data versions", {"2", "1"}},
  };
  // The full expected answer is the house first, then the street.
  const std::vector<std::string> mainStreet{"12 Main Street", "Main Street"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> sources;
    for (const auto& version : c.versions) {
      const auto folder = folder_.folder() / ("package-" + version);
      // Each version gets its own package folder, so the loading thread can switch between them.
      Package::fixtureRegion({}, version).writeTo(folder);
      sources.push_back(folder.string());
    }
    LoadJournal journal;
    ASSERT_TRUE(load("berlin", sources.back(), journal));
    ASSERT_EQ(offlineNames("main street 12"), mainStreet);

    std::atomic<bool> searching{true};
    std::atomic<int> loads{0};
    // Reloads "berlin" without pause until searching ends. It cycles through sources by loads %
    // size, so the single-version case reloads the same package every time.
    std::thread loading([&] {
      while (searching) {
        LoadJournal again;
        EXPECT_TRUE(load("berlin", sources[loads % sources.size()], again));
        ++loads;
      }
    });
    int incomplete = 0;
    int empty = 0;
    for (int search = 0; search < kSearches; ++search) {
      const auto names = searchNames("main street 12");
      // Any answer other than the full list counts as incomplete. Empty answers are also counted
      // apart, for the failure message.
      incomplete += names != mainStreet;
      empty += names.empty();
    }
    searching = false;
    // Joined before the next case writes its package folders.
    loading.join();
    EXPECT_EQ(incomplete, 0) << "of " << kSearches << " searches during " << loads << " loads, "
                             << empty << " empty";
  }
}

TEST_F(OfflineRegionTest, BrokenPackagesFailWithTheirErrorAndStoreNothing) {
  const auto root = folder_.folder() / "packages";
  Package missingTile = Package::fixtureRegion();
  // The last tile's bytes are removed while the package list still names it.
  missingTile.files.pop_back();
  missingTile.writeTo(root / "missing-tile");
  Package outside;
  outside.list = "../escape\n";
  outside.writeTo(root / "outside");
  Package twice = Package::fixtureRegion();
  // Listing everything twice means the first tile is the first one reported as a duplicate.
  twice.list += twice.list;
  twice.writeTo(root / "twice");
  // A terminal title escape, then more than a message holds of two-byte
  // characters.
  std::string title = "\x1b]0;owned\x07";
  for (int k = 0; k < 40; ++k)
    title += "é";
  Package hostile;
  hostile.list = title + "\n";
  hostile.writeTo(root / "hostile");
  // The expected message shows the control bytes as escaped text and keeps 30 of the 40 two-byte
  // characters, followed by an ellipsis.
  std::string shownTitle = "\\x1b]0;owned\\x07";
  for (int k = 0; k < 30; ++k)
    shownTitle += "é";

  const struct {
    std::string package;
    Case kind;
    std::string message;
  } cases[] = {
      {"absent", Case::doesNotExist, "No region package at the given source"},
      {"missing-tile", Case::other, "Region package is missing tile 2.places.1.6.0.1.tile"},
      {"outside", Case::other, "Bad region package: not a tile file name: ../escape"},
      {"twice", Case::other, "Bad region package: tile listed twice: 2.places.1.5.0.0.tile"},
      {"hostile", Case::other, "Bad region package: not a tile file name: " + shownTitle + "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    LoadJournal journal;
    // Every broken package fails with its own kind and exact message.
    const auto region = load("r", (root / c.package).string(), journal);
    ASSERT_FALSE(region);
    EXPECT_EQ(region.error().kind, c.kind);
    EXPECT_EQ(region.error().message, c.message);
  }
  // After all these failures the store holds nothing searchable.
  EXPECT_TRUE(offlineNames("Potsdam").empty());
}

TEST_F(OfflineRegionTest, ACorruptTileLoadsAndTheCoreReportsAnIndexError) {
  auto indexJournal = std::make_shared<IndexJournal>();
  // Added before the load, so errors raised while indexing the new region are seen.
  core_->addOfflineIndexObserver(indexJournal);
  // The address tile is replaced by bytes that are not an index tile. The load itself still
  // succeeds.
  Package::fixtureRegion("not an index tile").writeTo(folder_.folder() / "package");
  LoadJournal journal;
  ASSERT_TRUE(load("berlin", (folder_.folder() / "package").string(), journal));
  offlineNames("Potsdam");  // answers whatever the good tile holds, and does not crash
  EXPECT_TRUE(indexJournal->waitFor([](const auto& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const auto& line) { return line.starts_with("error berlin"); });
  }));
  core_->removeOfflineIndexObserver(indexJournal);
}

TEST_F(OfflineRegionTest, AURLPackageLoadsOverHttpAndCancelsMidDownload) {
  const auto package = Package::fixtureRegion();
  // The package is served under "/pkg", and every other path gets a 404.
  lumora::test::LoopbackServer server([&](const auto& request, auto& response) {
    if (const auto* bytes = package.find("/pkg", request.path))
      return response.set_content(*bytes, "application/octet-stream");
    response.status = 404;
  });

  LoadJournal journal;
  const auto region = load("berlin", server.url("/pkg"), journal);
  ASSERT_TRUE(region) << region.error().message;
  const std::vector<std::pair<uint64_t, uint64_t>> steps{{0, 2}, {1, 2}, {2, 2}};
  EXPECT_EQ(journal.steps, steps);
  EXPECT_EQ(offlineNames("Potsdam"), std::vector<std::string>{"Potsdam"});

  // Cancelled once the first tile is in: the second is never asked for.
  LoadJournal canceled;
  // The progress callback may run before loadTileRegion returns. The shared future makes
  // handle.get() wait until set_value has stored the cancelable.
  std::promise<std::shared_ptr<SearchCancelable>> cancelable;
  auto handle = cancelable.get_future().share();
  cancelable.set_value(store_->loadTileRegion(
      "potsdam", from(server.url("/pkg")),
      [&, handle](const TileRegionLoadProgress& p) {
        canceled.progress(p);
        // Cancels as soon as the first of the two tiles is complete.
        if (p.completedTileCount == 1) handle.get()->cancel();
      },
      [&](auto r) { canceled.finish(std::move(r)); }));
  const auto result = canceled.wait();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Case::canceled);
  EXPECT_EQ(result.error().message, "Region load canceled");
  // The last progress step is 1 of 2, so the second tile was never completed.
  EXPECT_EQ(canceled.steps.back(), std::make_pair(uint64_t{1}, uint64_t{2}));

  // A missing package, and a host that is not this machine over plain http.
  const struct {
    std::string source;
    Case kind;
  } failures[] = {{server.url("/none"), Case::doesNotExist},
                  {"http://example.invalid/pkg", Case::other}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.source);
    LoadJournal failed;
    const auto answer = load("other", f.source, failed);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, f.kind);
  }
}

TEST(SearchTileStoreTest, StoreAnswersBecomePublicErrors) {
  const struct {
    uint32_t type;
    Case kind;
  } cases[] = {{0, Case::canceled}, {1, Case::doesNotExist}, {2, Case::tilesetDescriptor},
               {3, Case::diskFull}, {4, Case::other},        {5, Case::tileCountExceeded},
               {9, Case::other}};
  for (const auto& c : cases) {
    const common::Expected<common::TileRegion, common::TileRegionError> answer =
        common::makeUnexpected(
            common::TileRegionError{static_cast<common::TileRegionErrorType>(c.type), "why"});
    const auto converted = SearchTileStore::convert(answer);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.error(), (TileRegionError{c.kind, "why"})) << c.type;
  }
}

TEST(SearchTileStoreTest, StoresAreConfiguredWithTheEndpointAndToken) {
  const auto common = common::bindings::TileStore::createForPath(
      std::filesystem::temp_directory_path() / "lumora-unused-store");
  // Building the store writes the endpoint and token options onto the common store passed in.
  const SearchTileStore store(common, "secret");
  EXPECT_EQ(common->getOption("LumoraAPIURL", common::TileDataDomain::Search),
            "https://api.lumora.com");
  EXPECT_EQ(common->getOption("LumoraAccessToken", common::TileDataDomain::Search), "secret");
}

TEST(SearchOfflineManagerTest, DescriptorsAndLoadOptions) {
  // The places data stops at a lower zoom than the search data.
  for (const auto& [descriptor, maxZoom] :
       {std::pair(SearchOfflineManager::createDefaultPlacesTilesetDescriptor(), 5),
        std::pair(SearchOfflineManager::createDefaultTilesetDescriptor(), 10)}) {
    ASSERT_NE(descriptor, nullptr);
    ASSERT_EQ(descriptor->tilesets().size(), 1u);
    const auto& [variant, zooms] = *descriptor->tilesets().begin();
    EXPECT_EQ(variant.dataset, "test-dataset");
    EXPECT_EQ(variant.version, "");
    // Each default descriptor has one tileset with no version, ending at zoom 5 for places and 10
    // for search.
    EXPECT_EQ(*zooms.rbegin(), maxZoom);
  }
  const auto versioned = SearchOfflineManager::createTilesetDescriptor("de", "7");
  // An explicit version is carried into the tileset's variant.
  EXPECT_EQ(versioned->tilesets().begin()->first.version, "7");

  using lumora::feature::map;
  using lumora::feature::value;
  const struct {
    std::optional<value> metadata;
    bool built;
  } cases[] = {{std::nullopt, true},
               {value(map{{"name", "Berlin"}}), true},
               {value("text"), false},
               {value(map{{"size", std::nan("")}}), false}};
  // Metadata must be absent or a map holding finite values. Plain text, or a map with a NaN, makes
  // the builder return no value.
  for (const auto& c : cases) {
    EXPECT_EQ(buildTileRegionLoadOptions({}, {}, c.metadata, true,
                                         common::NetworkRestriction::DisallowAll, 100)
                  .has_value(),
              c.built);
  }
}

}  // namespace
}  // namespace LumoraSearch
