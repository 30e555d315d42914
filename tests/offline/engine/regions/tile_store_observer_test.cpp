/*
 * Tests that TileStoreObserver passes the tile store's regions on to an offline regions store,
 * both in its first scan and as later downloads finish or regions are removed. A recording fake
 * turns each addOrUpdateRegion or removeRegion call into one text line, and tests block on a
 * condition variable until the expected number of lines has arrived. The fixture opens a tile
 * store in its own temporary directory and deletes it on teardown. Its put helper blocks until the
 * store's callback runs. The HeldLoads wrapper holds back tile loads so that a region can be
 * replaced in the middle of a scan.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "lumora/offline/engine/regions/tile_store_observer.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "lumora/platform/common/util.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using common::TileCoord;
using common::TileVariant;
using common::bindings::TileBytes;

// Records what reaches the regions store: region id and, per variant, the
// tile coordinates delivered.
struct RecordingRegionsStore : OfflineRegionsStore {
  void addOrUpdateRegion(const std::string& regionId, RegionTiles tiles,
                         RegionGeneration) override {
    // Each variant adds " dataset=count", so a region whose delivered map is empty becomes just
    // "id:". The maps-only case relies on this.
    std::string line = regionId + ":";
    for (const auto& [variant, coords] : tiles) {
      line += " " + variant.dataset + "=" + std::to_string(coords.size());
    }
    record(line);
  }
  void removeRegion(const std::string& regionId, RegionGeneration) override {
    record("removed " + regionId);
  }

  // Called from the observer's threads: the line is appended under the mutex, and every waiter is
  // woken to recheck its count.
  void record(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
    arrived.notify_all();
  }
  std::vector<std::string> waitFor(size_t count) {
    std::unique_lock lock(mutex);
    // The wait gives up after 10 s and returns whatever has arrived, so a missing delivery fails
    // the comparison instead of hanging the test.
    arrived.wait_for(lock, 10s, [&] { return lines.size() >= count; });
    return lines;
  }

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> lines;
};

class TileStoreObserverTest : public ::testing::Test {
 protected:
  // The UUID gives each test its own store directory, so regions never leak between tests.
  fs::path root = fs::temp_directory_path() / ("lumora-observer-" + common::util::generateUUID());
  std::shared_ptr<common::bindings::TileStore> tileStore =
      common::bindings::TileStore::createForPath(root);
  std::shared_ptr<RecordingRegionsStore> regions = std::make_shared<RecordingRegionsStore>();

  ~TileStoreObserverTest() override { fs::remove_all(root); }

  void put(const std::string& id, common::bindings::RegionContents contents) {
    std::promise<void> done;
    // The callback's argument is ignored and never checked. The lambda holds done by reference,
    // and that is fine only because the wait below keeps done alive until the callback has run.
    tileStore->putTileRegion(id, std::move(contents), [&](auto) { done.set_value(); });
    done.get_future().wait();
  }

  // Creates the observer and waits for its initial scan.
  std::shared_ptr<TileStoreObserver> observe() {
    std::promise<void> scanned;
    auto observer = std::make_shared<TileStoreObserver>(
        tileStore, regions,
        std::shared_ptr<void>(nullptr, [&scanned](void*) { scanned.set_value(); }));
    // EXPECT rather than ASSERT, so the observer is still returned and the test's later checks
    // report what happened.
    EXPECT_EQ(scanned.get_future().wait_for(10s), std::future_status::ready);
    return observer;
  }
};

TEST_F(TileStoreObserverTest, InitialScanDeliversSearchVariantsOnly) {
  // "both" holds a places variant with 2 tiles and a maps variant with 1 tile. "maps-only" holds
  // only maps. The expected lines keep places=2 and drop maps, yet still report maps-only with no
  // variants.
  put("both", {{TileVariant{2, "places", "1"},
                {{TileCoord{5, 1, 1}, TileBytes{"a"}}, {TileCoord{5, 1, 2}, TileBytes{"b"}}}},
               {TileVariant{3, "maps", "1"}, {{TileCoord{5, 1, 1}, TileBytes{"c"}}}}});
  put("maps-only", {{TileVariant{3, "maps", "1"}, {{TileCoord{5, 1, 1}, TileBytes{"c"}}}}});
  observe();
  auto lines = regions->waitFor(2);
  // Sorted because the two regions may be delivered in either order.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"both: places=2", "maps-only:"}));
}

TEST_F(TileStoreObserverTest, EmptyTileStoreCompletesAtOnce) {
  observe();
  // observe() has already waited for the scan to end, so an empty store must have produced no
  // lines by then.
  EXPECT_TRUE(regions->lines.empty());
}

TEST_F(TileStoreObserverTest, FollowsFinishedDownloadsAndRemovals) {
  auto observer = observe();
  // Only after being added as the store's observer does the observer see downloads that finish
  // later.
  tileStore->addObserver(observer);
  put("later", {{TileVariant{2, "places", "1"}, {{TileCoord{5, 1, 1}, TileBytes{"a"}}}}});
  EXPECT_EQ(regions->waitFor(1), (std::vector<std::string>{"later: places=1"}));
  std::promise<void> removed;
  tileStore->removeTileRegion("later", [&](auto) { removed.set_value(); });
  removed.get_future().wait();
  EXPECT_EQ(regions->waitFor(2), (std::vector<std::string>{"later: places=1", "removed later"}));

  // A failed load for an unknown region must add nothing. The 50 ms pause gives any asynchronous
  // delivery time to show up before the count is checked.
  observer->onRegionLoadFinished("x", common::makeUnexpected(common::TileRegionError{}));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(regions->lines.size(), 2u);
  tileStore->removeObserver(observer);
}

TEST_F(TileStoreObserverTest, DropsWorkOnceTheRegionsStoreIsGone) {
  put("r", {{TileVariant{2, "places", "1"}, {{TileCoord{5, 1, 1}, TileBytes{"a"}}}}});
  std::weak_ptr<RecordingRegionsStore> weak = regions;
  // A null third argument means no one waits for the scan. The store is handed over only as a
  // weak_ptr.
  auto observer = std::make_shared<TileStoreObserver>(tileStore, weak, nullptr);
  // Dropping the last strong reference leaves the observer with nothing to deliver to. The
  // expired() check shows the observer did not keep the store alive.
  regions.reset();
  observer->onRegionRemoved("r");
  observer->onRegionLoadFinished("r", common::TileRegion{"r"});
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(weak.expired());
}

// Holds every tile load back until released, so that the region can be
// replaced between its listing and the loads of its tiles.
class HeldLoads : public common::TileStore {
 public:
  explicit HeldLoads(std::shared_ptr<common::TileStore> store) : store_(std::move(store)) {}

  // Listing calls pass straight through; only tile loads are held.
  void listGroups(common::TileStoreGroupType type, GroupsCallback callback) override {
    store_->listGroups(type, std::move(callback));
  }
  void getGroupTiles(const common::TileStoreGroupIdentifier& group,
                     GroupTilesCallback callback) override {
    store_->getGroupTiles(group, std::move(callback));
  }
  uint64_t loadTile(const TileVariant& variant, const TileCoord& coord,
                    const common::TileLoadOptions& options, LoadTileCallback callback) override {
    std::unique_lock lock(mutex_);
    // Ids come from this wrapper under the lock, and the wrapped callback reports this id instead
    // of the inner store's. The id returned and the id the callback sees therefore always match.
    const uint64_t id = ++lastId_;
    auto load = [=, this] {
      store_->loadTile(variant, coord, options,
                       [id, callback](uint64_t, auto result) { callback(id, std::move(result)); });
    };
    // Once released, loads run at once. The lock is dropped first, because std::mutex is not
    // recursive and a callback that calls loadTile again would block on it.
    if (released_) {
      lock.unlock();
      load();
    } else {
      held_.push_back(load);
      // Wakes waitForHeld on each held load, so the test can wait until the scan has asked for a
      // given number of tiles.
      changed_.notify_all();
    }
    return id;
  }
  // Observer registration is ignored, so only the observer's first scan is exercised.
  void addObserver(std::shared_ptr<common::TileStoreObserver>) override {}
  void removeObserver(const std::shared_ptr<common::TileStoreObserver>&) override {}

  bool waitForHeld(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return held_.size() >= count; });
  }
  void release() {
    std::vector<std::function<void()>> held;
    {
      std::lock_guard lock(mutex_);
      released_ = true;
      // The queue is swapped out under the lock and run outside it, so the loads (and any loadTile
      // calls they make) never run while mutex_ is held.
      held.swap(held_);
    }
    for (auto& load : held)
      load();
  }

 private:
  std::shared_ptr<common::TileStore> store_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> held_;
  bool released_ = false;
  uint64_t lastId_ = 0;
};

// A region replaced at another data version after its tiles were listed:
// the tiles listed are gone, and the load delivers the region's new tiles
// (three of them) instead of a region without tiles.
TEST_F(TileStoreObserverTest, ARegionReplacedWhileItsTilesLoadDeliversItsNewTiles) {
  // Region r starts at data version "1" with 2 tiles. Once both loads are held, r is replaced at
  // version "2" with 3 tiles. Releasing the loads must then deliver places=3.
  put("r", {{TileVariant{2, "places", "1"},
             {{TileCoord{5, 1, 1}, TileBytes{"a"}}, {TileCoord{5, 1, 2}, TileBytes{"b"}}}}});
  auto held = std::make_shared<HeldLoads>(tileStore);
  auto observer = std::make_shared<TileStoreObserver>(held, regions, nullptr);
  ASSERT_TRUE(held->waitForHeld(2));
  put("r", {{TileVariant{2, "places", "2"},
             {{TileCoord{5, 1, 1}, TileBytes{"a"}},
              {TileCoord{5, 1, 2}, TileBytes{"b"}},
              {TileCoord{5, 1, 3}, TileBytes{"c"}}}}});
  held->release();
  EXPECT_EQ(regions->waitFor(1), (std::vector<std::string>{"r: places=3"}));
}

}  // namespace
}  // namespace lumora::search
