#include "offline/engine/front/worker_registry.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace api {
namespace {

using namespace std::chrono_literals;
using Hits = search::SearchResult;

// A worker whose searches answer fixed hits, optionally after a gate opens,
// or fail; it stands for a tile whose driver is slow or broken.
class ScriptedWorker final : public Worker {
 public:
  explicit ScriptedWorker(const std::string& name, kvist::Rect rect = {0, 0, 1, 1})
      : Worker(name), rect_(rect) {
    Hits::Street street;
    street.id = 1;
    street.name = "Street of " + Name();
    hits_.streets.push_back(street);
  }

  const search::SearchContext* GetContext() const override { return nullptr; }
  kvist::Rect TileRect() const override { return rect_; }
  const Hits& RunForward(const search::Search::Parameters&) override {
    std::call_once(once_, [this] { started.set_value(); });
    if (gate) gate->wait();
    if (fails) throw std::runtime_error("broken tile");
    return hits_;
  }
  const Hits& RunAddresses(const search::Search::Parameters& params) override {
    return RunForward(params);
  }

  std::promise<void> started;
  std::optional<std::shared_future<void>> gate;
  bool fails = false;

 private:
  kvist::Rect rect_;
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

TEST(WorkerRegistry, OverlappingQueriesRunOneTaskAtATimeAndTheOlderIsOvertaken) {
  Search search;
  std::promise<void> open;
  auto slow = std::make_unique<ScriptedWorker>("slow");
  slow->gate = open.get_future().share();
  auto started = slow->started.get_future();
  search.AddRegion(std::move(slow));

  auto first = std::async(std::launch::async, [&] { return search.DoSearch({}); });
  ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
  // The second query waits for the running task before it selects workers.
  auto second = std::async(std::launch::async, [&] { return search.DoReverse({{9, 9}, 1, 1}); });
  EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
  open.set_value();
  const auto older = first.get();
  const auto newer = second.get();
  EXPECT_EQ(older.requestNumber, 1u);
  EXPECT_EQ(older.items.size(), 1u);  // complete, but no longer the newest
  EXPECT_EQ(newer.requestNumber, 2u);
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
