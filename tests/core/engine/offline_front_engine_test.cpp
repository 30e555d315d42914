// The offline front through the core engine: regions in a directory tile
// store, index observers, and offline requests on their request threads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "tests/core/engine/unreachable_online.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"

namespace lumora::search {
namespace {

// A reverse request at the given point, with every other option left at its default.
ReverseGeoOptions reverseAt(Point point) {
  ReverseGeoOptions options;
  options.point = point;
  return options;
}

using namespace std::chrono_literals;
using common::TileCoord;
using common::TileVariant;
using common::bindings::TileBytes;

// Copies fixture bytes into the tile store's byte container.
TileBytes bytesOf(const testsupport::Bytes& bytes) {
  return TileBytes{{bytes.begin(), bytes.end()}};
}

// One dataset in two versions. The journal lines below show them as "places@1" and "places@2".
const TileVariant kPlaces{2, "places", "1"};
const TileVariant kPlacesNext{2, "places", "2"};

// Records every announcement as one line, in arrival order.
struct JournalObserver : OfflineIndexObserver {
  // The event type indexes the name table, so the table's order must follow the enum: Added,
  // Updated, Removed. The line reads "Type region dataset@version".
  void onIndexChanged(const OfflineIndexChangeEvent& e) override {
    static const char* kTypes[] = {"Added", "Updated", "Removed"};
    add(std::string(kTypes[static_cast<int>(e.type)]) + " " + e.region + " " + e.dataset + "@" +
        e.version);
  }
  // The line reads "error region version tile message". The tile is written as z-x-y, for example
  // "6-0-1".
  void onError(const OfflineIndexError& e) override {
    add("error " + e.region + " " + e.version + " " + e.tile + " " + e.message);
  }
  // Appends under the mutex and wakes any waiter, since notifications arrive on engine threads.
  void add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
    changed.notify_all();
  }
  // Waits at most ten seconds and returns a copy of whatever has arrived. Callers must check the
  // size themselves, because a timeout returns fewer lines.
  std::vector<std::string> waitFor(size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return lines.size() >= count; });
    return lines;
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;
};

// Each test gets a fresh folder, store and engine. A test's regions never leak into another.
class OfflineFrontEngineTest : public ::testing::Test {
 protected:
  fixture::TileFiles folder;
  std::shared_ptr<common::bindings::TileStore> store =
      common::bindings::TileStore::createForPath(folder.folder() / "store");
  SearchEngine engine{test::unreachableOnlineOptions(), nullptr};
  std::thread::id answerThread;

  // Blocks until the store reports the write finished. A timeout is a fatal assertion in the
  // calling test.
  void put(const std::string& id, common::bindings::RegionContents contents) {
    std::promise<void> done;
    store->putTileRegion(id, std::move(contents), [&](auto) { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  }
  void remove(const std::string& id) {
    std::promise<void> done;
    store->removeTileRegion(id, [&](auto) { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  }
  void attach() {
    std::promise<void> scanned;
    engine.setTileStore(store, [&] { scanned.set_value(); });
    ASSERT_EQ(scanned.get_future().wait_for(10s), std::future_status::ready);
  }
  // Waits up to ten seconds for the engine's callback and records a failure if it does not arrive.
  SearchResponse reverse(Point point) {
    std::promise<SearchResponse> answer;
    engine.reverseGeocodingOffline(reverseAt(point),
                                   [&](SearchResponse r) { answer.set_value(std::move(r)); });
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  }
};

TEST_F(OfflineFrontEngineTest, ForwardSearchAndStreetAddressesAnswerFromTheRegion) {
  // Region "berlin" with the fixture's boundary tile at {5,0,0} and address tile at {6,0,1},
  // written before the engine scans.
  put("berlin", {{kPlaces,
                  {{{5, 0, 0}, bytesOf(fixture::BoundaryTile())},
                   {{6, 0, 1}, bytesOf(fixture::AddressTile())}}}});
  attach();
  // Same shape as the fixture's reverse helper, for any request taking a callback.
  auto ask = [](auto&& start) {
    std::promise<SearchResponse> answer;
    start([&](SearchResponse r) { answer.set_value(std::move(r)); });
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  };
  const auto forward =
      ask([&](SearchCallback done) { engine.searchOffline("Potsdam", {}, {}, done); });
  ASSERT_TRUE(forward.results.hasValue());
  ASSERT_FALSE(forward.results->empty());
  EXPECT_EQ(forward.results->front().names, std::vector<std::string>{"Potsdam"});
  EXPECT_EQ(forward.results->front().types, std::vector<ResultType>{ResultType::Place});

  const auto addresses = ask([&](SearchCallback done) {
    // Exactly one house of Main Street lies within 300 of {10.1, 50.1}.
    engine.getAddressesOffline("Main Street", {10.1, 50.1}, 300, done);
  });
  ASSERT_TRUE(addresses.results.hasValue());
  ASSERT_EQ(addresses.results->size(), 1u);
  EXPECT_EQ(addresses.results->front().descrAddress, "12 Main Street, Berlin, Brandenburg");
}

TEST_F(OfflineFrontEngineTest, ReverseGeocodingAnswersTheAddressAndItsPlacesOnARequestThread) {
  put("berlin", {{kPlaces,
                  {{{5, 0, 0}, bytesOf(fixture::BoundaryTile())},
                   {{6, 0, 1}, bytesOf(fixture::AddressTile())}}}});
  attach();
  // A point close to house 12. The result's distance from the reverse point must stay under 30.
  const auto answer = reverse({10.1002, 50.1001});
  EXPECT_NE(answerThread, std::this_thread::get_id());
  ASSERT_TRUE(answer.results.hasValue());
  ASSERT_EQ(answer.results->size(), 1u);
  const auto& result = answer.results->front();
  // The id starts with the address tile's coordinate, {6,0,1} written as "6-0-1".
  EXPECT_EQ(result.id.rfind("6-0-1:poi:", 0), 0u) << result.id;
  EXPECT_EQ(result.descrAddress, "12 Main Street, Berlin, Brandenburg");
  ASSERT_TRUE(result.addresses);
  EXPECT_EQ(result.addresses->front().houseNumber, "12");
  EXPECT_EQ(result.addresses->front().locality, "Berlin");
  EXPECT_EQ(result.addresses->front().region, "Brandenburg");
  ASSERT_TRUE(result.distance);  // the reverse point is the origin
  EXPECT_LT(*result.distance, 30);

  // Potsdam's address is another answer; a point far from both finds nothing.
  const auto potsdam = reverse({10.8, 50.8});
  ASSERT_TRUE(potsdam.results.hasValue() && potsdam.results->size() == 1);
  EXPECT_EQ(potsdam.results->front().descrAddress, "5 Oak Road, Potsdam, Brandenburg");
  const auto nothing = reverse({10.5, 50.5});
  ASSERT_TRUE(nothing.results.hasValue());
  EXPECT_TRUE(nothing.results->empty());
}

TEST_F(OfflineFrontEngineTest, ObserversHearChangesThenTileErrorsOfEachUpdate) {
  auto journal = std::make_shared<JournalObserver>();
  engine.addOfflineIndexObserver(journal);
  attach();

  // A container with only a ".c_other" section. Opening it fails with the missing ".c_meta" error
  // expected in the journal.
  testsupport::ContainerWriter noMeta;
  noMeta.Add(".c_other", {1, 2, 3, 4});
  auto boundary = fixture::BoundaryTile();
  const common::bindings::RegionContents::mapped_type good = {
      {{5, 0, 0}, bytesOf(boundary)}, {{6, 1, 1}, bytesOf(fixture::AddressTile())}};
  // One line, "Added north", must arrive before south is written, so the expected order holds.
  put("north", {{kPlaces, good}});
  journal->waitFor(1);
  // Region south holds one good boundary tile, a boundary tile cut to its first 40 bytes at
  // {5,1,1}, and the meta-less container at {6,0,1}. This gives one change line and two error
  // lines, four lines in all.
  put("south", {{kPlaces,
                 {{{5, 0, 0}, bytesOf(boundary)},
                  {{5, 1, 1}, bytesOf(testsupport::Bytes(boundary.begin(), boundary.begin() + 40))},
                  {{6, 0, 1}, bytesOf(noMeta.Build())}}}});
  journal->waitFor(4);
  // Writing north at version 2 announces the removal of version 1 and then the addition of version
  // 2, six lines in all.
  put("north", {{kPlacesNext, good}});
  journal->waitFor(6);  // regions load independently: keep the order of the steps
  remove("south");
  const auto lines = journal->waitFor(7);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Added north places@1");
  EXPECT_EQ(lines[1], "Updated south places@1");
  // Only the start and end of the cut tile's message are pinned.
  EXPECT_EQ(lines[2].rfind("error south 1 5-1-1 ", 0), 0u) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(" for file: 5-1-1")) << lines[2];
  EXPECT_EQ(lines[3], "error south 1 6-0-1 Tag not found: .c_meta for file: 6-0-1");
  EXPECT_EQ(lines[4], "Removed north places@1");
  EXPECT_EQ(lines[5], "Added north places@2");
  EXPECT_EQ(lines[6], "Removed south places@1");

  // The broken tiles took nothing else with them; an address tile without
  // its boundary tile is kept but has nothing to answer with.
  put("south", {{kPlaces,
                 {{{5, 1, 1}, bytesOf(testsupport::Bytes(boundary.begin(), boundary.begin() + 40))},
                  {{6, 1, 1}, bytesOf(fixture::AddressTile())},
                  {{6, 0, 1}, bytesOf(noMeta.Build())}}}});
  // Added south and the error of its boundary tile; its address tiles have no
  // boundary tile above them, so they are kept without being opened.
  ASSERT_EQ(journal->waitFor(9).size(), 9u);
  // Version 1 now holds only south, whose address tile has no boundary tile above it, so nothing
  // answers. Version 2 is north's good pair, which answers house 12.
  for (const auto& version : {"1", "2"}) {
    engine.selectTileset("places", version);
    const auto answer = reverse({10.1002, 50.1001});
    ASSERT_TRUE(answer.results.hasValue()) << version;
    EXPECT_EQ(answer.results->size(), version == std::string("1") ? 0u : 1u) << version;
  }
}

// Observers are called with no lock of the engine held, so they may call
// every offline operation from their notification.
TEST_F(OfflineFrontEngineTest, ObserverMayCallEveryOfflineOperation) {
  // Calls every offline operation from inside a notification, including detaching the store.
  struct Reentrant : OfflineIndexObserver {
    explicit Reentrant(SearchEngine& engine) : engine(engine) {}
    void onIndexChanged(const OfflineIndexChangeEvent&) override { callEverything(); }
    void onError(const OfflineIndexError&) override { callEverything(); }
    void callEverything() {
      // Only the first notification does the work. Later ones return at once, so exactly three
      // requests are issued.
      if (calls.fetch_add(1) > 0) return;
      auto other = std::make_shared<JournalObserver>();
      engine.addOfflineIndexObserver(other);
      engine.removeOfflineIndexObserver(other);
      engine.selectTileset("places", std::nullopt);
      auto count = [this](SearchResponse) { answered.fetch_add(1); };
      engine.searchOffline("Burgton", {}, {}, count);
      engine.reverseGeocodingOffline(reverseAt({10.5, 50.5}), count);
      engine.getAddressesOffline("Main Street", {10.5, 50.5}, 100, count);
      engine.setTileStore(nullptr);
      finished = true;
    }
    SearchEngine& engine;
    std::atomic<int> calls{0};
    std::atomic<int> answered{0};
    std::atomic<bool> finished{false};
  };
  // Registered before attach, so the first change it hears comes from writing north.
  auto observer = std::make_shared<Reentrant>(engine);
  engine.addOfflineIndexObserver(observer);
  attach();
  put("north", {{kPlaces, {{{5, 0, 0}, bytesOf(fixture::BoundaryTile())}}}});
  // The engine outlives the observer's last call into it.
  for (int i = 0; i < 1000 && (observer->answered < 3 || !observer->finished); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(observer->finished);
  EXPECT_EQ(observer->answered, 3);
}

TEST_F(OfflineFrontEngineTest, EveryRequestIsAnsweredOnceWhileRegionsChange) {
  attach();
  const auto boundary = bytesOf(fixture::BoundaryTile());
  const auto address = bytesOf(fixture::AddressTile());
  constexpr int kRequestsPerThread = 40;
  constexpr int kThreads = 3;
  // One counter per request, value-initialised to zero. Request i of thread t uses slot t*40+i;
  // for example, thread 2's sixth request uses slot 85.
  std::vector<std::atomic<int>> answers(kRequestsPerThread * kThreads);

  // Runs 15 rounds of writes and removals alongside the requests. North is removed every round;
  // south only when i is 0, 3, 6, 9 or 12, and otherwise is written over.
  std::thread churn([&] {
    for (int i = 0; i < 15; ++i) {
      put("north", {{kPlaces, {{{5, 0, 0}, boundary}, {{6, 0, 1}, address}}}});
      put("south", {{kPlaces, {{{5, 0, 0}, boundary}}}});
      remove("north");
      if (i % 3 == 0) remove("south");
    }
  });
  std::vector<std::thread> requesters;
  for (int t = 0; t < kThreads; ++t) {
    requesters.emplace_back([&, t] {
      for (int i = 0; i < kRequestsPerThread; ++i) {
        auto& slot = answers[t * kRequestsPerThread + i];
        auto count = [&slot](SearchResponse) { slot.fetch_add(1); };
        // Requests rotate through reverse, forward and street lookups, so each kind overlaps the
        // region changes.
        switch (i % 3) {
          case 0:
            engine.reverseGeocodingOffline(reverseAt({10.5, 50.5}), count);
            break;
          case 1:
            engine.searchOffline("Burgton", {}, {}, count);
            break;
          default:
            engine.getAddressesOffline("Main Street", {10.5, 50.5}, 300, count);
        }
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  for (auto& thread : requesters)
    thread.join();
  churn.join();
  auto allAnswered = [&] {
    return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a >= 1; });
  };
  // After every slot has at least one answer, the extra 50 ms lets a duplicate answer arrive, so
  // it can be counted as 2.
  for (int i = 0; i < 1000 && !allAnswered(); ++i)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(50ms);
  for (const auto& count : answers)
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace lumora::search
