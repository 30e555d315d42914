#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "lumora/core/engine/search_engine.hpp"
#include "tests/support/fake_service.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;

// Typed queries with random cancels and engines destroyed mid-flight: every
// request is answered exactly once.
TEST(CancellationStorm, EveryRequestIsAnsweredExactlyOnce) {
  test::FakeService service({{"", 200, test::readFixture("omni_suggest.json")}});
  std::mt19937 random(20261214);
  const std::vector<std::string> words = {"cafe blue", "main street", "bakery", "museum"};

  std::mutex mutex;
  std::map<size_t, int> answers;  // request -> how many answers it had
  size_t issued = 0;
  size_t cancels = 0;
  std::vector<std::unique_ptr<SearchEngine>> kept;

  for (int engineIndex = 0; engineIndex < 20; ++engineIndex) {
    auto engine = std::make_unique<SearchEngine>(
        EngineOptions{"token", service.baseUrl(), ApiType::Omni, {}, {}}, nullptr);
    const auto& word = words[random() % words.size()];
    for (size_t typed = 1; typed <= 50; ++typed) {
      SearchOptions options;
      options.requestDebounce = random() % 3 == 0 ? 0 : random() % 20;
      const std::string query = word.substr(0, 1 + typed % word.size());
      const uint64_t id = engine->search(query, {}, options, [&, request = issued](SearchResponse) {
        std::lock_guard lock(mutex);
        ++answers[request];
      });
      ++issued;
      if (random() % 4 == 0) {
        engine->cancel(id);
        ++cancels;
      }
      if (random() % 10 == 0) std::this_thread::sleep_for(1ms);
    }
    // Half the engines go at once, with requests in flight; the rest at the end.
    if (engineIndex % 2 == 1) kept.push_back(std::move(engine));
  }
  kept.clear();

  for (int i = 0; i < 1000; ++i) {
    {
      std::lock_guard lock(mutex);
      if (answers.size() == issued) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(50ms);
  std::lock_guard lock(mutex);
  EXPECT_EQ(answers.size(), issued);
  for (const auto& [request, count] : answers)
    EXPECT_EQ(count, 1) << request;
  RecordProperty("requests", static_cast<int>(issued));
  RecordProperty("cancels", static_cast<int>(cancels));
  RecordProperty("httpRequests", static_cast<int>(service.server().received().size()));
}

// Requests still waiting for a connection when their engine goes are not sent
// later: each answers at once as cancelled.
TEST(CancellationStorm, RequestsOfAGoneEngineAreDroppedNotSent) {
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool open = false;
  test::LoopbackServer server([&](const auto&, auto& response) {
    std::unique_lock lock(gateMutex);
    gateChanged.wait_for(lock, 10s, [&] { return open; });
    response.set_content(test::readFixture("omni_suggest.json"), "application/json");
  });
  const auto openGate = [&] {
    std::lock_guard lock(gateMutex);
    open = true;
    gateChanged.notify_all();
  };

  constexpr size_t kRequests = 20;
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<SearchResponse> answers;
  auto engine = std::make_unique<SearchEngine>(
      EngineOptions{"token", server.url(""), ApiType::Omni, {}, {}}, nullptr);
  for (size_t i = 0; i < kRequests; ++i) {
    ReverseGeoOptions options;
    options.point = Point{13.4 + 0.01 * static_cast<double>(i), 52.5};
    engine->reverseGeocoding(options, [&](SearchResponse response) {
      std::lock_guard lock(mutex);
      answers.push_back(std::move(response));
      answered.notify_all();
    });
  }
  // A few go out, the others wait behind them for a connection.
  ASSERT_TRUE(server.waitForRequests(1));
  std::this_thread::sleep_for(100ms);
  const size_t sent = server.received().size();
  ASSERT_LT(sent, kRequests);
  engine.reset();
  // The engines' shared scheduler runs in order: once another engine's
  // answer arrives, the gone engine's actor has been taken down.
  SearchEngine other(EngineOptions{"token", server.url(""), ApiType::Omni, {}, {}}, nullptr);
  std::promise<void> barrier;
  other.retrieve({}, SearchResult{}, [&](SearchResponse) { barrier.set_value(); });
  ASSERT_EQ(barrier.get_future().wait_for(10s), std::future_status::ready);
  openGate();

  std::unique_lock lock(mutex);
  ASSERT_TRUE(answered.wait_for(lock, 10s, [&] { return answers.size() == kRequests; }));
  const auto cancelled = std::count_if(answers.begin(), answers.end(), [](const auto& response) {
    return !response.results && std::holds_alternative<RequestCancelled>(response.results.error());
  });
  EXPECT_EQ(static_cast<size_t>(cancelled), kRequests - sent);
  lock.unlock();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server.received().size(), sent);
}

}  // namespace
}  // namespace lumora::search
