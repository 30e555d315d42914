// Search-engine calls made on other threads than the main queue's: each is
// moved onto the main queue, so calls from several threads at once neither
// race with each other nor with the answers, and only the latest request is
// answered; a call that gives a value back is refused instead.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/engines/search_engine.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/engines/recording_delegate.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

class OffMainQueueTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_ = makeSearchEngine(service_.baseUrl());
    ASSERT_TRUE(engine_);
    engine_->setDelegate(delegate_);
  }
  void TearDown() override {
    engine_.reset();
    EngineTest::TearDown();
  }

  // Runs `calls` on `threads` threads at once while this thread pumps the
  // main queue.
  void onOtherThreads(int threads, const std::function<void(int)>& calls) {
    std::atomic<int> finished = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        while (!go)
          std::this_thread::yield();
        calls(t);
        ++finished;
      });
    }
    go = true;
    EXPECT_TRUE(pumpUntil([&] { return finished == threads; }));
    for (auto& thread : running)
      thread.join();
  }

  lumora::test::FakeService service_{{{"/search/v1/suggest/", 200, test::kSuggestAnswer}}};
  std::shared_ptr<test::RecordingDelegate> delegate_ =
      std::make_shared<test::RecordingDelegate>(mainQueue_);
  std::shared_ptr<SearchEngine> engine_;
};

TEST_F(OffMainQueueTest, SearchesFromFourThreadsAtOnceEndInOneAnswerToTheLastQuery) {
  const std::string queries[] = {"par", "pari", "paris", "pa"};
  onOtherThreads(4, [&](int t) {
    for (int k = 0; k < 25; ++k)
      engine_->search(queries[(t + k) % 4]);
  });
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->calls.empty(); }));
  pumpFor(300ms);
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"suggestions:" + engine_->query()});
  EXPECT_TRUE(delegate_->allOnMainQueue);
  // Said once, not for every call.
  size_t warnings = 0;
  for (const auto& line : lines())
    warnings += line.find("off the main queue") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(OffMainQueueTest, EveryCallFromAnotherThreadRunsOnTheMainQueueInItsOrder) {
  std::vector<std::string> completions;
  const auto completed = [&](std::string what) {
    completions.push_back(what + (mainQueue_->isCurrent() ? " on main" : " elsewhere"));
  };
  onOtherThreads(1, [&](int) {
    engine_->setDelegate({});
    engine_->setQuery("cafe");
    engine_->setOfflineMode(SearchEngine::OfflineMode::disabled, [&] { completed("switch"); });
    engine_->reverseGeocoding(ReverseGeocodingOptions(Coordinate{52.5, 13.4}),
                              [&](const auto&) { completed("reverse"); });
    engine_->setDelegate(delegate_);
    engine_->search("blue");
    // Gives a value back, so it cannot wait for the main queue: refused.
    const auto registered = engine_->registerDataProvider(nullptr, 0);
    ASSERT_FALSE(registered);
    const auto* failure =
        std::get_if<SearchError::FailedToRegisterDataProvider>(&registered.error().value());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->reason.localizedDescription(), "called off the main queue");
  });
  ASSERT_TRUE(pumpUntil([&] { return completions.size() == 2 && !delegate_->calls.empty(); }));
  pumpFor(200ms);
  EXPECT_EQ(completions, (std::vector<std::string>{"switch on main", "reverse on main"}));
  // The query written with no delegate set was answered to nobody.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"suggestions:blue"});
  EXPECT_EQ(engine_->dataLayerProviders().size(), 2u);
}

}  // namespace
}  // namespace LumoraSearch
