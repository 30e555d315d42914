#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <thread>

#include "core/engine/search_engine.hpp"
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

}  // namespace
}  // namespace lumora::search
