#include "lumora/offline/engine/front/worker_registry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "lumora/offline/storage/io/exception.hpp"

namespace api {
namespace {

using namespace std::chrono_literals;
using Hits = search::SearchResult;

// Workers that each wait, up to a few seconds, until all of them are inside
// their searches at once.
class Meeting {
 public:
  explicit Meeting(int expected) : expected_(expected) {}
  // True when every expected worker arrived in time.
  bool Meet() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == expected_) all_.notify_all();
    return all_.wait_for(lock, 5s, [this] { return arrived_ >= expected_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int arrived_ = 0;
  const int expected_;
};

// A worker whose searches answer fixed hits, optionally after a gate opens or
// all workers of a meeting are inside, or fail; it stands for a tile whose
// driver is slow or broken, and counts how many of its searches overlap.
class ScriptedWorker final : public Worker {
 public:
  explicit ScriptedWorker(const std::string& name, kvist::Rect rect = {0, 0, 1, 1})
      : Worker(name), rect_(rect) {
    Hits::Street street;
    street.id = 1;
    street.name = "Street of " + Name();
    hits_.streets.push_back(street);
  }
  ScriptedWorker(const std::string& name, Hits hits) : Worker(name), hits_(std::move(hits)) {}

  const search::SearchContext* GetContext() const override { return nullptr; }
  kvist::Rect TileRect() const override { return rect_; }
  const std::string& FileName() const override { return Name(); }
  void CheckFiles() const override {
    if (++checks == changedAtCheck) {
      changed.set_value();
      throw kvist::IOException("File changed", Name());
    }
  }
  const Hits& RunForward(const search::Search::Parameters&) override {
    const int now = ++inside;
    int most = mostInside.load();
    while (most < now && !mostInside.compare_exchange_weak(most, now)) {
    }
    std::call_once(once_, [this] { started.set_value(); });
    if (gate) gate->wait_for(10s);
    if (meeting) met = meeting->Meet();
    --inside;
    if (fails) throw std::runtime_error("broken tile");
    return hits_;
  }
  const Hits& RunAddresses(const search::Search::Parameters& params) override {
    return RunForward(params);
  }

  std::promise<void> started;
  std::optional<std::shared_future<void>> gate;
  std::shared_ptr<Meeting> meeting;
  bool met = false;
  bool fails = false;
  int changedAtCheck = 0;  // the check that finds the tile's files changed
  mutable std::atomic<int> checks{0};
  mutable std::promise<void> changed;  // kept when that check has failed
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};

 private:
  kvist::Rect rect_{0, 0, 1, 1};
  Hits hits_;
  std::once_flag once_;
};

std::vector<std::string> names(const Search::Result& result) {
  std::vector<std::string> out;
  for (const auto& item : result.items)
    out.push_back(item.id.region);
  return out;
}

TEST(WorkerRegistry, QueriesOfEveryKindShareOneCounter) {
  Search search;
  EXPECT_EQ(search.DoSearch({}).requestNumber, 1u);
  EXPECT_EQ(search.DoReverse({{0, 0}, 1000, 10}).requestNumber, 2u);
  EXPECT_EQ(search.FindAddresses({}).requestNumber, 3u);
  EXPECT_EQ(search.RequestCounter(), 3u);
}

TEST(WorkerRegistry, WorkersAreRemovedByExactNameOrIdentity) {
  Search search;
  search.AddRegion(std::make_unique<ScriptedWorker>("7-10-1"));
  const Worker* longer = search.AddRegion(std::make_unique<ScriptedWorker>("7-10-12"));
  search.AddRegion(std::make_unique<ScriptedWorker>("/maps/US.tile"));
  search.RemoveRegion("7-10-12");
  EXPECT_EQ(names(search.DoSearch({})), (std::vector<std::string>{"7-10-1", "US"}));
  search.RemoveRegion("/maps/US.tile");  // workers keep the reduced name only
  EXPECT_EQ(search.WorkerCount(), 2u);
  search.RemoveWorker(longer);  // already gone: nothing happens
  search.RemoveRegion("US");
  EXPECT_EQ(names(search.DoSearch({})), (std::vector<std::string>{"7-10-1"}));
}

// A tile's worker replaced while changes are held back: searches meet the
// old worker until the changes end, then the new one, never neither.
TEST(WorkerRegistry, HeldBackChangesReachSearchesInOneStep) {
  Search search;
  const Worker* old = search.AddRegion(std::make_unique<ScriptedWorker>("old"));
  {
    const Search::Changes changes(search);
    EXPECT_THROW(Search::Changes{search}, std::logic_error);
    search.RemoveWorker(old);
    search.AddRegion(std::make_unique<ScriptedWorker>("new"));
    EXPECT_EQ(names(search.DoSearch({})), std::vector<std::string>{"old"});
  }
  EXPECT_EQ(names(search.DoSearch({})), std::vector<std::string>{"new"});
  search.RemoveRegion("new");  // no changes held back: at once
  EXPECT_EQ(search.WorkerCount(), 0u);
}

TEST(WorkerRegistry, SelectionByTileRectangleIncludesEdges) {
  Search search;
  search.AddRegion(std::make_unique<ScriptedWorker>("west", kvist::Rect{0, 0, 1, 1}));
  search.AddRegion(std::make_unique<ScriptedWorker>("east", kvist::Rect{1, 0, 2, 1}));
  search::Search::Parameters touching;
  touching.viewport = {2, 1, 3, 2};
  EXPECT_EQ(names(search.FindAddresses(touching)), (std::vector<std::string>{"east"}));
  search::Search::Parameters far;
  far.viewport = {50, 50, 60, 60};
  EXPECT_TRUE(search.FindAddresses(far).items.empty());
  EXPECT_EQ(search.DoSearch(far).items.size(), 2u);  // forward search asks every worker
}

TEST(WorkerRegistry, FailingWorkerLeavesTheOthersItems) {
  Search search;
  auto broken = std::make_unique<ScriptedWorker>("broken");
  broken->fails = true;
  search.AddRegion(std::move(broken));
  search.AddRegion(std::make_unique<ScriptedWorker>("fine"));
  EXPECT_EQ(names(search.DoSearch({})), (std::vector<std::string>{"fine"}));
}

// Files that change while a worker searches: the check before its hits are
// kept finds it, so none of them mix into the answer, nor into later ones.
TEST(WorkerRegistry, HitsOfFilesChangedDuringTheSearchAreNotKept) {
  Search search;
  auto changing = std::make_unique<ScriptedWorker>("changing");
  changing->changedAtCheck = 2;  // the first check passes, before the search
  search.AddRegion(std::move(changing));
  search.AddRegion(std::make_unique<ScriptedWorker>("fine"));
  for (int query = 0; query < 2; ++query)
    EXPECT_EQ(names(search.DoSearch({})), (std::vector<std::string>{"fine"}));
}

template <typename Hit>
Hits hitsOf(std::string name, kvist::Point center, double score) {
  Hit hit;
  hit.name = std::move(name);
  hit.center = center;
  hit.score = score;
  Hits hits;
  if constexpr (std::is_same_v<Hit, Hits::Place>) {
    hits.places.push_back(hit);
  } else {
    hits.streets.push_back(hit);
  }
  return hits;
}

// A tile whose files are found changed once its search has run answers
// nothing, and its hits take no part in the answer: they neither fill the
// caller's limit nor outrank a namesake place of another tile. The other
// tile searches once the changed one has failed.
TEST(WorkerRegistry, ATileFoundChangedAfterItsSearchLeavesTheOtherTilesHits) {
  const kvist::Point here{10.5, 50.5};
  const kvist::Point twoKilometresNorth{10.5, 50.518};
  const struct {
    const char* what;
    Hits changedHits;
    Hits otherHits;
    size_t keep;
  } cases[] = {
      {"a better street, limit 1", hitsOf<Hits::Street>("Main Street", here, 5),
       hitsOf<Hits::Street>("Oak Road", here, 1), 1},
      {"a better namesake place 2 km away", hitsOf<Hits::Place>("Vale", here, 5),
       hitsOf<Hits::Place>("Vale", twoKilometresNorth, 1), 10},
  };
  for (const auto& c : cases) {
    Search search;
    auto changing = std::make_unique<ScriptedWorker>("changing", c.changedHits);
    changing->changedAtCheck = 2;  // the first check passes, before the search
    auto other = std::make_unique<ScriptedWorker>("other", c.otherHits);
    other->gate = changing->changed.get_future().share();
    search.AddRegion(std::move(changing));
    search.AddRegion(std::move(other));
    EXPECT_EQ(names(search.DoSearch({}, c.keep)), std::vector<std::string>{"other"}) << c.what;
  }
}

TEST(WorkerRegistry, TheTasksOfOneQueryRunSideBySide) {
  Search search;
  auto meeting = std::make_shared<Meeting>(2);
  std::vector<ScriptedWorker*> workers;
  for (const char* name : {"north", "south"}) {
    auto worker = std::make_unique<ScriptedWorker>(name);
    worker->meeting = meeting;
    workers.push_back(worker.get());
    search.AddRegion(std::move(worker));
  }
  EXPECT_EQ(search.DoSearch({}).items.size(), 2u);
  for (const auto* worker : workers)
    EXPECT_TRUE(worker->met) << worker->Name() << " searched while the other could not";
}

TEST(WorkerRegistry, AWorkerServesOneTaskAtATimeAndTheOlderQueryIsOvertaken) {
  Search search;
  std::promise<void> open;
  auto slow = std::make_unique<ScriptedWorker>("slow");
  slow->gate = open.get_future().share();
  auto started = slow->started.get_future();
  ScriptedWorker& worker = *slow;
  search.AddRegion(std::move(slow));

  auto first = std::async(std::launch::async, [&] { return search.DoSearch({}); });
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  // The second query's task waits until the worker's running task ends.
  auto second = std::async(std::launch::async, [&] { return search.DoSearch({}); });
  EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
  open.set_value();
  const auto older = first.get();
  const auto newer = second.get();
  EXPECT_EQ(worker.mostInside.load(), 1);
  EXPECT_EQ(older.requestNumber, 1u);
  EXPECT_EQ(older.items.size(), 1u);  // complete, but no longer the newest
  EXPECT_EQ(newer.requestNumber, 2u);
  EXPECT_EQ(newer.items.size(), 1u);
  EXPECT_EQ(search.RequestCounter(), 2u);
}

TEST(WorkerRegistry, ManyQueriesWhileWorkersComeAndGo) {
  Search search;
  // All 200 changes happen, however fast the queries finish.
  std::thread churn([&] {
    for (int i = 0; i < 200; ++i) {
      const Worker* worker = search.AddRegion(std::make_unique<ScriptedWorker>(std::to_string(i)));
      if (i % 2) search.RemoveWorker(worker);
    }
  });
  std::vector<std::thread> queries;
  for (int t = 0; t < 4; ++t) {
    queries.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        auto result = search.DoSearch({});
        EXPECT_LE(result.items.size(), 200u);
      }
    });
  }
  for (auto& thread : queries)
    thread.join();
  churn.join();
  EXPECT_EQ(search.WorkerCount(), 100u);
}

}  // namespace
}  // namespace api
