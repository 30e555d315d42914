/*
 * Drives SearchOnline on a ManualScheduler, so debounce delays pass only when a test calls
 * advance, while HTTP requests still reach a FakeService. Each search gets a callback that stores
 * its SearchResponse under the search id in answers. Tests then check which queries reached the
 * server and which searches were answered with RequestCancelled, and with what reason. pumpUntil
 * joins the two clocks: it runs the scheduled work and sleeps briefly so that answers produced on
 * the network thread can be delivered.
 */
#include <gtest/gtest.h>

#include <thread>

#include "lumora/core/online/search_online.hpp"
#include "lumora/model/common_platform_client.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"
#include "tests/support/fake_service.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;

// The online actor on a clock the test moves; HTTP answers still travel
// through the real stack to a loopback service.
class SearchTimingTest : public ::testing::Test {
 protected:
  // One canned answer: status 200 with the omni_suggest fixture.
  test::FakeService service{{{"", 200, test::readFixture("omni_suggest.json")}}};
  // The scheduler is handed to the client, and the debounce delays in these tests expire only
  // through advance, so no test waits on wall-clock debounce.
  std::shared_ptr<common::ManualScheduler> scheduler = common::ManualScheduler::Create();
  std::shared_ptr<PlatformClient> client =
      std::make_shared<CommonPlatformClient>("token", std::nullopt, std::nullopt, scheduler);
  SearchOnline online{EngineOptions{"token", service.baseUrl(), ApiType::Omni, {}, {}}, client,
                      nullptr};
  // Keyed by search id; emplace keeps the first answer for an id, so size() counts the distinct
  // searches that have been answered.
  std::map<uint64_t, SearchResponse> answers;

  SearchCallback record(uint64_t id) {
    return [this, id](SearchResponse response) { answers.emplace(id, std::move(response)); };
  }
  // requestDebounce is in milliseconds here: a debounce of 100 expires after advance(100ms).
  void search(uint64_t id, const std::string& query, uint32_t debounce) {
    SearchOptions options;
    options.requestDebounce = debounce;
    online.search(id, query, {}, options, record(id));
  }
  // Runs the scheduler until `count` answers are in; HTTP answers arrive
  // from the network thread.
  void pumpUntil(size_t count) {
    // This loop runs for at most 2000 rounds of about 1ms each. The ASSERT needs the exact count,
    // so an extra answer fails as well as a missing one.
    for (int i = 0; i < 2000 && answers.size() < count; ++i) {
      scheduler->runUntilIdle();
      if (answers.size() < count) std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(answers.size(), count);
  }
  // Returns "<not cancelled>" when results hold a value or an error of another kind, so a wrong
  // outcome shows up as a readable mismatch.
  std::string reasonOf(uint64_t id) {
    const auto& results = answers.at(id).results;
    if (results || !std::holds_alternative<RequestCancelled>(results.error()))
      return "<not cancelled>";
    return std::get<RequestCancelled>(results.error()).reason;
  }
};

// Search 1 starts at 0ms and search 2, which extends it, starts at 50ms, so its debounce ends at
// 150ms. Search 1 is answered stale at once. At 149ms nothing has been sent, and the last 1ms
// sends only "caf".
TEST_F(SearchTimingTest, DebounceSendsOnlyTheLastOfQuickQueries) {
  search(1, "ca", 100);
  scheduler->advance(50ms);
  search(2, "caf", 100);
  scheduler->advance(99ms);
  EXPECT_EQ(service.server().received().size(), 0u);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(reasonOf(1), "Response arrived after the search session advanced to the next query");
  scheduler->advance(1ms);
  pumpUntil(2);
  EXPECT_TRUE(answers.at(2).results);
  ASSERT_EQ(service.server().received().size(), 1u);
  EXPECT_EQ(service.server().received()[0].path, "/search/v1/suggest/caf");
}

// cancel returns true once and false the second time. The cancelled search's callback gets the
// cancel reason, and the expired debounce sends nothing.
TEST_F(SearchTimingTest, CancelDuringDebounceSendsNothing) {
  search(1, "cafe", 100);
  EXPECT_TRUE(online.cancel(1));
  EXPECT_FALSE(online.cancel(1));
  scheduler->advance(100ms);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(reasonOf(1), "Request was cancelled");
  EXPECT_EQ(service.server().received().size(), 0u);
}

// Search 1 is still waiting in its debounce when the new session replaces the old one, so its
// answer names the destroyed session instead of a result.
TEST_F(SearchTimingTest, ReplacedSessionAnswersItsWaitingSearch) {
  search(1, "cafe", 100);
  search(2, "bakery", 100);  // not prefix-related: a new session
  scheduler->advance(100ms);
  pumpUntil(2);
  EXPECT_EQ(reasonOf(1), "The session associated with the request was destroyed");
  EXPECT_TRUE(answers.at(2).results);
  EXPECT_NE(answers.at(1).request.sessionID, answers.at(2).request.sessionID);
}

// With zero debounce, search 1 is sent at once, and waitForRequests makes sure it is in flight
// before "cafe" extends it in the same session; its late response is then reported as stale.
TEST_F(SearchTimingTest, AnswerOfASupersededSearchIsStale) {
  search(1, "caf", 0);
  ASSERT_TRUE(service.server().waitForRequests(1));
  search(2, "cafe", 0);
  pumpUntil(2);
  EXPECT_EQ(reasonOf(1), "Response arrived after the search session advanced to the next query");
  EXPECT_TRUE(answers.at(2).results);
  EXPECT_EQ(answers.at(1).request.sessionID, answers.at(2).request.sessionID);
}

// The request has already gone out, so the callback fires only when its response is pumped, and it
// carries the cancellation instead of the results.
TEST_F(SearchTimingTest, CancelInFlightTurnsResultsIntoCancellation) {
  search(1, "cafe", 0);
  EXPECT_TRUE(online.cancel(1));
  pumpUntil(1);
  EXPECT_EQ(reasonOf(1), "Request was cancelled");
}

// An empty query is answered inside search() itself, before any scheduler run, with an empty list
// under the "category" endpoint; runUntilIdle then shows that no request was queued either.
TEST_F(SearchTimingTest, EmptyQueryAnswersAtOnceWithoutARequest) {
  search(1, "", 0);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers.at(1).results);
  EXPECT_TRUE(answers.at(1).results->empty());
  EXPECT_EQ(answers.at(1).request.endpoint, "category");
  scheduler->runUntilIdle();
  EXPECT_EQ(service.server().received().size(), 0u);
}

// With limit 1, the answer holds exactly one result.
TEST_F(SearchTimingTest, CallerLimitCutsTheResults) {
  SearchOptions options;
  options.requestDebounce = 0;
  options.limit = 1;
  online.search(1, "cafe", {}, options, record(1));
  pumpUntil(1);
  ASSERT_TRUE(answers.at(1).results);
  EXPECT_EQ(answers.at(1).results->size(), 1u);
}

}  // namespace
}  // namespace lumora::search
