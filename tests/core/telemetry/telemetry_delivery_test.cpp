// Every kind of telemetry event, sent through the common library's events
// service to an events endpoint on this machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "lumora/core/telemetry/feedback_event.hpp"
#include "lumora/core/telemetry/user_activity_reporter_impl.hpp"
#include "lumora/model/search_offline_events_sender.hpp"
#include "lumora/platform/common/events_service.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/telemetry_test_support.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
using test::memberNames;
using test::text;

// Each test in this fixture sends real HTTP requests to a loopback server, so the only clean-up
// needed is the persistent setting below.
class TelemetryDeliveryTest : public ::testing::Test {
 protected:
  // The events URL is process-wide; later tests must not send here.
  void TearDown() override {
    // TearDown still runs when an ASSERT ends the test body early, so the key is erased whether
    // the test passed or failed.
    common::SettingsServiceFactory::getInstance(common::SettingsServiceStorageType::Persistent)
        ->erase(std::string(common::kEventsBaseUrlSettingsKey));
  }
};

TEST_F(TelemetryDeliveryTest, EveryEventArrivesWithItsExactMembers) {
  lumora::test::LoopbackServer server;
  // The sequenced scheduler, client and senders all live on this test's stack, so every event goes
  // to this test's own server.
  const auto scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);
  const auto client = PlatformClient::getOrCreate("delivery-token", std::string("agent/9"),
                                                  server.url(), scheduler);

  RequestOptions request;
  request.query = "cafe";
  request.endpoint = "suggest";
  SearchResult chosen;
  chosen.id = "poi.1";
  chosen.names = {"Cafe"};
  chosen.languages = {"en"};
  chosen.types = {ResultType::Poi};
  chosen.serverIndex = 0;
  // One response, holding the request, the single chosen result and the uuid "uuid-1", serves both
  // the feedback event and the three offline searches.
  SearchResponse response{request, std::vector<SearchResult>{chosen}, "uuid-1"};

  // The online sender gets a search URL on the same server. The loop still expects every request
  // at /events/v2, so events go out through the client rather than to this path.
  const SearchOnlineEventsSender online(server.url("/search/v1/"), "agent/9", client, nullptr);
  const SearchOfflineEventsSender offline(client);
  FeedbackProperties feedback;
  feedback.feedbackReason = "other";
  // The reporter runs on a manual clock, so its debounce only ends when the test advances time.
  // The options give a 5 s debounce and an 86400 s interval.
  const auto clock = common::ManualScheduler::Create();
  UserActivityReporterImpl reporter({"delivery-token", "agent/9", std::nullopt, 5, 86400}, clock,
                                    client);
  // Runs whatever the reporter queued when it was built, before the first delivery starts counting
  // requests.
  clock->runUntilIdle();

  // One expected event: its name, its member names in alphabetical order, and the call that should
  // produce exactly one request.
  struct Delivery {
    std::string event;
    std::vector<std::string> members;
    std::function<void()> send;
  };
  const std::vector<Delivery> deliveries = {
      {"search.start",
       {"created", "endpoint", "event", "queryString", "sessionIdentifier", "userAgent"},
       [&] { online.onStart("session-1", request); }},
      {"search.query_change",
       {"created", "endpoint", "event", "newQuery", "oldQuery", "sessionIdentifier", "userAgent"},
       [&] { online.onQueryChanged("session-1", request, "cafe", "caf"); }},
      {"search.select",
       {"created", "endpoint", "event", "queryString", "resultId", "resultIndex", "resultPlaceName",
        "sessionIdentifier", "userAgent"},
       [&] { online.onSelected(std::nullopt, request, chosen); }},
      {"search.feedback",
       {"created", "endpoint", "event", "feedbackId", "feedbackReason", "isTest", "queryString",
        "requestParamsJSON", "responseUuid", "resultId", "resultIndex", "schema",
        "searchResultsJson", "selectedItemName", "sessionIdentifier", "userAgent"},
       [&] { sendFeedbackEvent(online, feedback, response, chosen); }},
      {"search.offline.forward",
       {"addressTiles", "boundaryTiles", "created", "dataset", "datasetVersion", "event",
        "queryString", "result"},
       [&] { offline.onSearchForward("places", "1", {"1-2-3"}, {}, response); }},
      {"search.offline.reverse",
       {"addressTiles", "boundaryTiles", "created", "dataset", "datasetVersion", "event", "result"},
       [&] { offline.onSearchReverse("places", "1", {}, {}, response); }},
      {"search.offline.street_addresses",
       {"addressTiles", "boundaryTiles", "created", "dataset", "datasetVersion", "event", "result",
        "street"},
       [&] { offline.onSearchAddresses("places", "1", {}, {}, response); }},
      {"search.offline.update_region",
       {"created", "dataset", "datasetVersion", "event", "region", "tiles"},
       [&] { offline.onUpdateRegion("places", "1", "region", {"1-2-3"}); }},
      {"search.user_activity",
       {"clientUuid", "component", "created", "event", "platform", "usageCount", "version"},
       [&] {
         // A first use is only sent once 5 s pass without another use. Advancing exactly the
         // debounce time is what makes this event leave.
         reporter.reportActivity("search");
         clock->runUntilIdle();
         clock->advance(5s);
       }},
  };

  // One at a time, so that each request can be matched to its event.
  for (size_t i = 0; i < deliveries.size(); ++i) {
    const auto& delivery = deliveries[i];
    SCOPED_TRACE(delivery.event);
    delivery.send();
    // The server's count is cumulative, so the i-th delivery waits for i+1 requests, and back() is
    // then this event's request. ASSERT stops the loop at the first timeout, so later events
    // cannot be checked against the wrong request.
    ASSERT_TRUE(server.waitForRequests(i + 1));
    const auto received = server.received().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/events/v2");
    EXPECT_EQ(received.query.find("access_token")->second, "delivery-token");
    rapidjson::Document body;
    body.Parse(received.body.c_str());
    // An array of exactly one element shows that each event is posted on its own, not batched with
    // an earlier one.
    ASSERT_TRUE(body.IsArray()) << received.body;
    ASSERT_EQ(body.Size(), 1u);
    EXPECT_EQ(text(body[0]["event"]), delivery.event);
    // The set of members must match exactly. An extra or a missing field fails the test, not just
    // a wrong value.
    EXPECT_EQ(memberNames(body[0]), delivery.members);
  }
}

}  // namespace
}  // namespace lumora::search
