// The public search engine through the real core against a loopback service:
// typing, selecting and resolving, batch selection, and the rule that every
// answer reaches the delegate on the main queue, in order, once, even when
// the calls came from other threads.
#include "lumora/api/engines/search_engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/values/core_backed_suggestion.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/engines/recording_delegate.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

using lumora::test::FakeService;
using lumora::test::readFixture;

// Each test gets a fresh engine pointed at the fake service, with the recording delegate bound to
// the fixture's main queue.
class SearchEngineTest : public test::EngineTest {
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

  // Returns the first suggestion with that name, or null if there is none. Tests select by name so
  // they do not depend on list positions.
  std::shared_ptr<SearchSuggestion> suggestionNamed(const std::string& name) const {
    for (const auto& suggestion : engine_->suggestions())
      if (suggestion->name() == name) return suggestion;
    return nullptr;
  }

  FakeService service_{{{"/search/v1/suggest/fail", 500, "{}"},
                        {"/search/v1/suggest/", 200, test::kSuggestAnswer},
                        {"/search/v1/retrieve", 200, readFixture("omni_retrieve.json")}}};
  std::shared_ptr<test::RecordingDelegate> delegate_ =
      std::make_shared<test::RecordingDelegate>(mainQueue_);
  std::shared_ptr<SearchEngine> engine_;
};

TEST_F(SearchEngineTest, TypingDeliversOnlyTheCurrentQueryOnceOnTheMainQueue) {
  for (const char* query : {"c", "ca", "caf"})
    engine_->search(query);
  // Delivery is asynchronous, so nothing is recorded until the main queue is pumped.
  EXPECT_TRUE(delegate_->calls.empty());  // never inside the call
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->calls.empty(); }));
  pumpFor(300ms);  // the older answers have arrived and were dropped
  // Exactly one call, for the last query typed; answers to "c" or "ca" would have appeared as
  // extra entries.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"suggestions:caf"});
  EXPECT_TRUE(delegate_->allOnMainQueue);

  std::vector<std::string> names;
  for (const auto& suggestion : engine_->suggestions())
    names.push_back(suggestion->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Cafe Blue", "Louvre", "Cafes"}));
  // A typed search names no suggestion in its response info, unlike the category list selected
  // later.
  EXPECT_EQ(engine_->responseInfo()->suggestion(), nullptr);
  EXPECT_EQ(engine_->query(), "caf");

  // Two searches in a row: two answers, in order.
  engine_->search("blue");
  // Each search is awaited before the next starts, so neither replaces the other and both are
  // answered.
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 2; }));
  engine_->search("cafe");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 3; }));
  pumpFor(100ms);
  EXPECT_EQ(delegate_->calls,
            (std::vector<std::string>{"suggestions:caf", "suggestions:blue", "suggestions:cafe"}));
}

TEST_F(SearchEngineTest, RetypingDeliversOnlyTheAnswerToTheLatestRequest) {
  // The lambda tells the shared helper what the delegate records for a given query, e.g.
  // "suggestions:ab" for "ab".
  expectOnlyLatestAnswers(*engine_, delegate_->calls, 50,
                          [](const std::string& query) { return "suggestions:" + query; });
  EXPECT_TRUE(delegate_->allOnMainQueue);
}

TEST_F(SearchEngineTest, SelectingResolvesResultsAndRetrievesCategories) {
  engine_->search("cafe");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 1; }));

  // A full result resolves to itself, after select returns.
  engine_->select(suggestionNamed("Cafe Blue"));
  // Still a single call right after select, so the resolve arrives only through a later pump.
  EXPECT_EQ(delegate_->calls.size(), 1u);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 2; }));
  EXPECT_EQ(delegate_->calls.back(), "resolved:Cafe Blue");
  EXPECT_EQ(delegate_->lastResult->coordinate(), (Coordinate{52.5, 13.4}));

  // A result without a center is retrieved by its action.
  engine_->select(suggestionNamed("Louvre"));
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 3; }));
  EXPECT_EQ(delegate_->calls.back(), "resolved:Louvre");
  EXPECT_EQ(delegate_->lastResult->coordinate(), (Coordinate{48.85, 2.35}));
  bool retrieved = false;
  // Louvre's action is fetched at /search/v1/retrieve/poi.202. Finding that path shows the result
  // came from a retrieve.
  for (const auto& request : service_.server().received())
    retrieved = retrieved || request.path == "/search/v1/retrieve/poi.202";
  EXPECT_TRUE(retrieved);

  // A category brings a new list whose response info names it.
  const auto category = suggestionNamed("Cafes");
  engine_->select(category);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 4; }));
  EXPECT_EQ(delegate_->calls.back(), "suggestions:cafe via Cafes");
  EXPECT_EQ(engine_->responseInfo()->suggestion(), category);
  ASSERT_EQ(engine_->suggestions().size(), 1u);
  EXPECT_EQ(engine_->suggestions()[0]->name(), "Louvre");
  pumpFor(100ms);
  // A further 100 ms of pumping brings no duplicate answer.
  EXPECT_EQ(delegate_->calls.size(), 4u);
  EXPECT_TRUE(delegate_->allOnMainQueue);
}

TEST_F(SearchEngineTest, BatchSelectionSkipsWhatCannotBeRetrievedTogether) {
  engine_->search("cafe");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 1; }));
  // Clears the log, so the next takeLines shows only what this select logs.
  takeLines();
  // The category Cafes cannot be batch-retrieved, so it is logged and left out, and the batch
  // holds only Louvre.
  engine_->select(std::vector{suggestionNamed("Cafes"), suggestionNamed("Louvre")});
  EXPECT_EQ(takeLines(),
            std::vector<std::string>{
                "warning:default >>> Unsupported suggestion: Cafes of type: category"});
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 2; }));
  EXPECT_EQ(delegate_->calls.back(), "batch:Louvre;");

  // Nothing retrievable: no request, no call.
  const auto requests = service_.server().received().size();
  engine_->select(std::vector{suggestionNamed("Cafes")});
  pumpFor(100ms);
  EXPECT_EQ(service_.server().received().size(), requests);
  EXPECT_EQ(delegate_->calls.size(), 2u);
}

TEST_F(SearchEngineTest, WithoutADelegateNothingStartsButTheQueryPropertyStillSearches) {
  // With no delegate set, search sends nothing and only logs a warning.
  engine_->setDelegate({});
  takeLines();
  engine_->search("cafe");
  pumpFor(100ms);
  EXPECT_TRUE(service_.server().received().empty());
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "warning:default >>> Search not started: the search engine has no "
                             "delegate"});

  // Setting the query still fetches suggestions. Nothing is recorded because no delegate is set.
  engine_->setQuery("cafe");
  ASSERT_TRUE(pumpUntil([&] { return engine_->suggestions().size() == 3; }));
  EXPECT_TRUE(delegate_->calls.empty());
}

TEST_F(SearchEngineTest, ErrorAnswersKeepTheLastSuggestionsAndAnswersAfterTheEngineAreDropped) {
  engine_->search("cafe");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 1; }));
  const auto before = engine_->suggestions();
  const auto infoBefore = engine_->responseInfo()->coreResponse();

  engine_->search("fail");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->calls.size() == 2; }));
  // The 500 answer is compared by error code, built the same way as a generic error with that
  // status.
  EXPECT_EQ(delegate_->calls.back(),
            "error:" + std::to_string(SearchError(SearchError::Generic{500, "", ""}).errorCode()));
  // The failed search leaves the previous list and response info in place.
  EXPECT_EQ(engine_->suggestions(), before);
  EXPECT_EQ(engine_->responseInfo()->coreResponse(), infoBefore);

  engine_->search("cafe again");
  // The engine is released while "cafe again" is still in flight, and its answer must not reach
  // the delegate.
  engine_.reset();
  pumpFor(300ms);
  EXPECT_EQ(delegate_->calls.size(), 2u);
}

TEST_F(SearchEngineTest, SearchesFromFourThreadsAtOnceEndInOneAnswerToTheLastQuery) {
  // Engine calls made on other threads wait for the main queue.
  const std::string queries[] = {"par", "pari", "paris", "pa"};
  // Four threads make 25 searches each, picking query (t + k) % 4, so every thread cycles through
  // all four queries.
  onOtherThreads(4, [&](int t) {
    for (int k = 0; k < 25; ++k)
      engine_->search(queries[(t + k) % 4]);
  });
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->calls.empty(); }));
  pumpFor(300ms);
  // Compared against engine_->query(), because which of the 100 calls ran last depends on thread
  // timing.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"suggestions:" + engine_->query()});
  EXPECT_TRUE(delegate_->allOnMainQueue);
  // Said once, not for every call.
  size_t warnings = 0;
  for (const auto& line : lines())
    warnings += line.find("off the main queue") != std::string::npos;
  // Over 100 calls from other threads, the warning appears only once.
  EXPECT_EQ(warnings, 1u);
}

TEST_F(SearchEngineTest, EveryCallFromAnotherThreadRunsOnTheMainQueueInItsOrder) {
  std::vector<std::string> completions;
  const auto completed = [&](std::string what) {
    completions.push_back(what + (mainQueue_->isCurrent() ? " on main" : " elsewhere"));
  };
  // One thread issues every call in a fixed order. The expectations below show each call ran on
  // the main queue in that order.
  onOtherThreads(1, [&](int) {
    engine_->setDelegate({});
    engine_->setQuery("cafe");
    engine_->setOfflineMode(SearchEngine::OfflineMode::disabled, [&] { completed("switch"); });
    engine_->reverseGeocoding(ReverseGeocodingOptions(Coordinate{52.5, 13.4}),
                              [&](const auto&) { completed("reverse"); });
    engine_->setDelegate(delegate_);
    engine_->search("blue");
    // Gives its interactor back here, at once.
    EXPECT_TRUE(engine_->registerDataProvider(engine_->dataLayerProviders()[1], 0));
  });
  // Waits for both completions and for the answer to "blue".
  ASSERT_TRUE(pumpUntil([&] { return completions.size() == 2 && !delegate_->calls.empty(); }));
  pumpFor(200ms);
  EXPECT_EQ(completions, (std::vector<std::string>{"switch on main", "reverse on main"}));
  // The query written with no delegate set was answered to nobody.
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"suggestions:blue"});
  EXPECT_EQ(engine_->dataLayerProviders().size(), 3u);
}

}  // namespace
}  // namespace LumoraSearch
