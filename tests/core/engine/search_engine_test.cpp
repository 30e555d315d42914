/*
 * Tests SearchEngine from outside: request ids, which scheduler or thread delivers answers, and
 * that every request is answered even when its engine goes first. It also checks what offline
 * requests carry and return, with and without a tile store. Online requests use
 * unreachableOnlineOptions, so they fail fast and only the delivery path is observed. Regions are
 * written through a real TileStore in a temporary folder, and a recording observer collects the
 * index events the engine reports. The static helpers for descriptors, addresses, highlights and
 * feedback are checked last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "lumora/platform/common/util.hpp"
#include "tests/core/engine/unreachable_online.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct FixedLocation : LocationProvider {
  // A fixed point and no viewport, so tests can check where the engine copies the location.
  std::optional<Point> getLocation() override { return Point{13.4, 52.5}; }
  std::optional<LonLatBBox> getViewport() override { return std::nullopt; }
};

struct RecordingIndexObserver : OfflineIndexObserver {
  // Callbacks can come from engine threads, so both lists are filled and read under mutex.
  void onIndexChanged(const OfflineIndexChangeEvent& event) override {
    std::lock_guard lock(mutex);
    events.push_back(event);
  }
  void onError(const OfflineIndexError& error) override {
    std::lock_guard lock(mutex);
    errors.push_back(error);
  }
  std::vector<OfflineIndexChangeEvent> snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::mutex mutex;
  std::vector<OfflineIndexChangeEvent> events;
  std::vector<OfflineIndexError> errors;
};

// Waits for one answer and remembers which thread gave it.
struct Answer {
  // The callback captures this, so the Answer must live until the callback has run, which get()
  // waits for.
  SearchCallback callback() {
    return [this](SearchResponse response) {
      thread = std::this_thread::get_id();
      scheduler = common::Scheduler::GetCurrent();
      promise.set_value(std::move(response));
    };
  }
  SearchResponse get() { return future.get(); }

  std::promise<SearchResponse> promise;
  // Initialised from promise, which must stay declared above so it is constructed first.
  std::future<SearchResponse> future = promise.get_future();
  std::thread::id thread;
  std::shared_ptr<common::Scheduler> scheduler;
};

// Polls `done` until it holds or `limit` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The deadline is checked only after done fails, so a condition that already holds returns
    // true even with a zero limit.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

Error errorOf(const SearchResponse& response) {
  EXPECT_FALSE(response.results.hasValue());
  return response.results.hasValue() ? Error{} : response.results.error();
}

class TempFolder {
 public:
  TempFolder()
      : path_(fs::temp_directory_path() / ("lumora-engine-" + common::util::generateUUID())) {}
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void putRegion(common::bindings::TileStore& store, const std::string& id,
               const std::string& dataset) {
  std::promise<void> done;
  common::bindings::RegionContents contents;
  contents[common::TileVariant{2, dataset, "1"}][common::TileCoord{5, 1, 2}] =
      common::bindings::TileBytes{"tile-bytes"};
  // A second variant under the same coordinate; the index events the tests expect name only the
  // dataset variant.
  contents[common::TileVariant{7, "other", "1"}][common::TileCoord{5, 1, 2}] =
      common::bindings::TileBytes{"ignored"};
  store.putTileRegion(id, std::move(contents), [&](auto) { done.set_value(); });
  // Blocks until the store reports the write, so the engine can be expected to see the region
  // afterwards.
  done.get_future().wait();
}

TEST(SearchEngine, RequestIdsCountFromOnePerEngine) {
  SearchEngine first(test::unreachableOnlineOptions(), nullptr);
  SearchEngine second(test::unreachableOnlineOptions(), nullptr);
  auto ignore = [](SearchResponse) {};
  // Every request kind takes the next id from one per-engine counter: search gets 1 and
  // listCategories 5, while the second engine starts again at 1.
  EXPECT_EQ(first.search("a", {}, {}, ignore), 1u);
  EXPECT_EQ(first.retrieve({}, {}, ignore), 2u);
  EXPECT_EQ(first.retrieveBucket({}, {}, ignore), 3u);
  EXPECT_EQ(first.reverseGeocoding({}, ignore), 4u);
  EXPECT_EQ(first.listCategories({"en", {}}, [](auto) {}), 5u);
  first.cancel(5);
  first.onSelected({}, {});
  EXPECT_EQ(second.search("a", {}, {}, ignore), 1u);
}

TEST(SearchEngine, OnlineAnswersArriveOnTheSharedScheduler) {
  SearchEngine first(test::unreachableOnlineOptions(), nullptr);
  SearchEngine second(test::unreachableOnlineOptions(), nullptr);
  Answer a, b;
  first.search("cafe", {}, {}, a.callback());
  second.search("cafe", {}, {}, b.callback());
  a.get();
  b.get();
  ASSERT_TRUE(a.scheduler);
  // Two engines share one scheduler for online answers, and it is not the test thread.
  EXPECT_EQ(a.scheduler, b.scheduler);
  EXPECT_NE(a.thread, std::this_thread::get_id());
}

TEST(SearchEngine, SchedulerIsRecreatedAfterTheLastEngineGoes) {
  std::weak_ptr<common::Scheduler> previous;
  {
    SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
    Answer answer;
    engine.search("x", {}, {}, answer.callback());
    answer.get();
    previous = answer.scheduler;
    // The test's own strong reference is dropped so that only the engine keeps the scheduler
    // alive.
    answer.scheduler.reset();
  }
  // The actor's destruction is posted, so the scheduler goes right after.
  EXPECT_TRUE(eventually([&] { return previous.expired(); }));
  // A new engine after expiry gets a scheduler again.
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  Answer answer;
  engine.search("x", {}, {}, answer.callback());
  answer.get();
  EXPECT_TRUE(answer.scheduler);
}

TEST(SearchEngine, ManyEnginesDestroyedWithRequestsInFlight) {
  auto answers = std::make_shared<std::atomic<int>>(0);
  int posted = 0;
  // 200 engines times 5 requests gives 1000 expected answers. Each engine is destroyed at the end
  // of its iteration, with its requests possibly still queued.
  for (int i = 0; i < 200; ++i) {
    SearchEngine engine(test::unreachableOnlineOptions(), std::make_shared<FixedLocation>());
    auto count = [answers](auto) { ++*answers; };
    engine.search("q", {}, {}, count);
    engine.reverseGeocoding({}, count);
    engine.listCategories({"en", {}}, count);
    engine.searchOffline("q", {}, {}, count);
    engine.getAddressesOffline("main street", {1, 2}, 100, count);
    posted += 5;
  }
  // Every request is answered, also those still queued when their engine went.
  EXPECT_TRUE(eventually([&] { return *answers == posted; })) << *answers << " of " << posted;
  // The pause after the count is reached lets any duplicate answer arrive and fail the check.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(*answers, posted);
}

TEST(SearchEngine, OfflineWithoutTileStoreAnswersOnAnotherThread) {
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  Answer answer;
  engine.searchOffline("coffee", {"cafe"}, {}, answer.callback());
  auto response = answer.get();
  EXPECT_EQ(errorOf(response), Error(InternalError{"Offline regions not added"}));
  EXPECT_EQ(response.request.query, "coffee");
  EXPECT_EQ(response.request.endpoint, "offline");
  EXPECT_NE(answer.thread, std::this_thread::get_id());
  // No scheduler is current where the offline answer runs, unlike online answers.
  EXPECT_FALSE(answer.scheduler);
}

TEST(SearchEngine, OfflineSearchTakesTheLocationLikeAnOnlineOne) {
  SearchEngine engine(test::unreachableOnlineOptions(), std::make_shared<FixedLocation>());
  Answer answer;
  engine.searchOffline("coffee", {}, {}, answer.callback());
  auto request = answer.get().request;
  // The provider's point fills both proximity and origin and marks proximity as rewritten. Offline
  // requests carry an empty session id.
  EXPECT_EQ(request.options.proximity, (Point{13.4, 52.5}));
  EXPECT_EQ(request.options.origin, (Point{13.4, 52.5}));
  EXPECT_TRUE(request.proximityRewritten);
  EXPECT_EQ(request.sessionID, "");
}

TEST(SearchEngine, OfflineReverseAndAddressRequestsCarryOnlyThePoint) {
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  // Every field besides the point is set here, yet the recorded request keeps only the point, as
  // proximity and origin.
  ReverseGeoOptions reverse{{10, 20}, ReverseMode::Score, {{"de"}}, {{"en"}},
                            3,        {{QueryType::Poi}}};
  Answer reverseAnswer, addressAnswer;
  engine.reverseGeocodingOffline(reverse, reverseAnswer.callback());
  engine.getAddressesOffline("Main Street", {1, 2}, 250, addressAnswer.callback());

  SearchOptions expectedReverse;
  expectedReverse.proximity = Point{10, 20};
  expectedReverse.origin = Point{10, 20};
  EXPECT_EQ(reverseAnswer.get().request,
            (RequestOptions{"", "offline", expectedReverse, false, false, ""}));

  SearchOptions expectedAddress;
  expectedAddress.proximity = Point{1, 2};
  // The address request keeps its text and point, with the radius as urDistanceThreshold and no
  // origin.
  expectedAddress.urDistanceThreshold = 250;
  EXPECT_EQ(addressAnswer.get().request,
            (RequestOptions{"Main Street", "offline", expectedAddress, false, false, ""}));
}

TEST(SearchEngine, EmptyTileStoreCallsBackBeforeReturning) {
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  bool called = false;
  engine.setTileStore(nullptr, [&] { called = true; });
  EXPECT_TRUE(called);
}

TEST(SearchEngine, ThrowingTileStoreCallbackIsContained) {
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  int calls = 0;
  // The callback's exception does not leave setTileStore, and offline requests are still answered
  // afterwards.
  engine.setTileStore(nullptr, [&] {
    ++calls;
    throw std::runtime_error("application failure");
  });
  EXPECT_EQ(calls, 1);
  Answer answer;
  engine.searchOffline("coffee", {}, {}, answer.callback());
  EXPECT_EQ(errorOf(answer.get()), Error(InternalError{"Offline regions not added"}));
}

TEST(SearchEngine, AttachedRegionsAreIndexedAndSelectedByTileset) {
  TempFolder folder;
  auto store = common::bindings::TileStore::createForPath(folder.path());
  putRegion(*store, "berlin", "places");

  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  auto observer = std::make_shared<RecordingIndexObserver>();
  engine.addOfflineIndexObserver(observer);
  // Added twice, yet the single region yields one event, so a repeated observer is not notified
  // twice.
  engine.addOfflineIndexObserver(observer);
  std::promise<void> scanned;
  engine.setTileStore(store, [&] { scanned.set_value(); });
  ASSERT_EQ(scanned.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(observer->snapshot(),
            (std::vector<OfflineIndexChangeEvent>{
                {OfflineIndexChangeEvent::Type::Added, "berlin", "places", "1"}}));

  {
    std::lock_guard lock(observer->mutex);
    ASSERT_EQ(observer->errors.size(), 1u);  // the one tile is not an index file
    // The tile's coordinate {5, 1, 2} is reported as 5-1-2.
    EXPECT_EQ(observer->errors[0].tile, "5-1-2");
  }

  auto offlineAnswer = [&](std::optional<std::string> dataset) {
    // A tileset is selected before each search: nullopt and places both reach the region, while
    // streets reaches none.
    engine.selectTileset(std::move(dataset), std::nullopt);
    Answer answer;
    engine.searchOffline("coffee", {}, {}, answer.callback());
    return answer.get();
  };
  // The front of "places" holds no searchable tile: an empty answer it computed.
  for (auto dataset : {std::optional<std::string>("places"), std::optional<std::string>()}) {
    const auto response = offlineAnswer(dataset);
    ASSERT_TRUE(response.results.hasValue());
    EXPECT_TRUE(response.results->empty());
  }
  // A dataset without added regions answers as if no regions were added at all.
  EXPECT_EQ(errorOf(offlineAnswer("streets")), Error(InternalError{"Offline regions not added"}));

  engine.removeOfflineIndexObserver(observer);
  putRegion(*store, "paris", "places");
  // After removal, the paris region brings no further event to this observer.
  EXPECT_EQ(observer->snapshot().size(), 1u);
}

TEST(SearchEngine, ReplacedTileStoreNoLongerFeedsTheEngine) {
  TempFolder firstFolder, secondFolder;
  auto first = common::bindings::TileStore::createForPath(firstFolder.path());
  auto second = common::bindings::TileStore::createForPath(secondFolder.path());
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  auto observer = std::make_shared<RecordingIndexObserver>();
  engine.addOfflineIndexObserver(observer);
  // Only the last store given feeds the engine; the first is attached and replaced at once.
  engine.setTileStore(first);
  engine.setTileStore(second);

  putRegion(*first, "old", "places");
  putRegion(*second, "new", "places");
  // Waits up to 5 seconds (500 times 10 ms) for the first event, then 50 ms more so a stray event
  // from the old store could arrive.
  for (int i = 0; i < 500 && observer->snapshot().empty(); ++i)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(observer->snapshot(),
            (std::vector<OfflineIndexChangeEvent>{
                {OfflineIndexChangeEvent::Type::Added, "new", "places", "1"}}));
}

TEST(SearchEngine, TilesetDescriptorsAskForTheSearchTilesAtTheirZoomLevels) {
  auto full = SearchEngine::createTilesetDescriptor("places", "2");
  auto places = SearchEngine::createPlacesTilesetDescriptor("places", "2");
  ASSERT_TRUE(full && places);
  const common::TileVariant variant{2, "places", "2"};
  // The full descriptor asks for zoom levels 1 to 10 of the variant, the places descriptor for 1
  // to 5.
  EXPECT_EQ(full->tilesets().at(variant),
            (common::TilesetDescriptor::ZoomLevels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(places->tilesets().at(variant), (common::TilesetDescriptor::ZoomLevels{1, 2, 3, 4, 5}));
}

TEST(SearchEngine, OneLineAddress) {
  // House number and street join with a space, and other non-empty parts with commas. Empty
  // strings and absent parts are skipped, and an empty address gives an empty text.
  const std::vector<std::pair<SearchAddress, std::string>> cases = {
      {{"12", "Main St", {}, {}, {}, "Springfield", {}, {}, "USA"}, "12 Main St,Springfield,USA"},
      {{{}, "Main St", {}, {}, {}, {}, {}, {}, {}}, "Main St"},
      {{"", {}, {}, "Downtown", {}, {}, {}, {}, {}}, "Downtown"},
      {{"7", {}, {}, {}, "10115", {}, {}, "", "DE"}, "7,10115,DE"},
      {{}, ""},
  };
  for (const auto& [address, text] : cases)
    EXPECT_EQ(SearchEngine::formatAddress(address), text);
}

TEST(SearchEngine, HighlightsOfNameWordsMatchingTheQuery) {
  // The last query word may still grow: it highlights the stretch it matched.
  EXPECT_EQ(SearchEngine::getHighlights("Cafe Blue", "blu"), (std::vector<uint32_t>{5, 8}));
  EXPECT_EQ(SearchEngine::getHighlights("Cafe Blue", "cafe blu"),
            (std::vector<uint32_t>{0, 4, 5, 8}));
  // A name that is not valid UTF-8 gives no highlights.
  EXPECT_TRUE(SearchEngine::getHighlights("Caf\xff", "caf").empty());
}

TEST(SearchEngine, FeedbackTemplateWithoutUserAgentButNoEvent) {
  SearchEngine engine(test::unreachableOnlineOptions(), nullptr);
  // With no result given, the template still names the feedback event and puts a placeholder where
  // the result id would be.
  std::promise<std::string> templateText;
  engine.makeFeedbackEvent({"cafe", "suggest", {}, false, false, "s-1"}, std::nullopt,
                           [&](std::string text) { templateText.set_value(std::move(text)); });
  const auto text = templateText.get_future().get();
  EXPECT_NE(text.find(R"("event":"search.feedback")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("resultId":"<Not available>")"), std::string::npos) << text;
}

}  // namespace
}  // namespace lumora::search
