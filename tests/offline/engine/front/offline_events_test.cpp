// The front's four offline events, received at an events endpoint on this machine.
#include <gtest/gtest.h>

#include "lumora/model/platform_client.hpp"
#include "lumora/offline/engine/front/search_offline.hpp"
#include "lumora/platform/common/events_service.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/telemetry_test_support.hpp"

namespace lumora::search {
namespace {

// Fixture whose teardown erases the events URL from persistent settings after each test.
class OfflineEventsTest : public ::testing::Test {
 protected:
  // The events URL is process-wide; later tests must not send here.
  void TearDown() override {
    common::SettingsServiceFactory::getInstance(common::SettingsServiceStorageType::Persistent)
        ->erase(std::string(common::kEventsBaseUrlSettingsKey));
  }
};

// Drives the front through one region update and then each of the three request kinds. After each
// step it checks that the loopback server received one more request, holding one event of the
// expected name. Every event must carry the dataset name and version given to the front.
TEST_F(OfflineEventsTest, UpdateAndEachRequestSendTheirEventWithTheFrontsTiles) {
  lumora::test::LoopbackServer server;
  // A sequenced scheduler with synchronous destruction backs the client, which posts to the
  // loopback server's URL.
  const auto scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);
  const auto client =
      PlatformClient::getOrCreate("events-token", std::string("agent/1"), server.url(), scheduler);
  fixture::TileFiles files;
  // "places" and "7" are the dataset and version that every event below is expected to report.
  SearchOffline front("places", "7", std::make_shared<SearchOfflineEventsSender>(client));
  const Point inside{10.5, 50.5};

  struct Expected {
    std::string event;
    std::function<void()> send;
  };
  const std::vector<Expected> expected = {
      {"search.offline.update_region",
       [&] {
         // One boundary tile at 5-0-0 and one address tile at 6-0-1 under the region "north"; each
         // tile key appears in the events joined by dashes.
         front.addOrUpdateRegion("north", {{{5, 0, 0}, files.File(fixture::BoundaryTile())},
                                           {{6, 0, 1}, files.File(fixture::AddressTile())}});
       }},
      {"search.offline.forward",
       [&] {
         SearchResponse response;
         response.request.query = "Burgton";
         front.doSearch(response);
       }},
      {"search.offline.reverse",
       [&] {
         SearchResponse response;
         response.request.options.proximity = inside;
         front.doReverse(response);
       }},
      {"search.offline.street_addresses",
       [&] {
         SearchResponse response;
         response.request.query = "Main Street";
         response.request.options.proximity = inside;
         response.request.options.urDistanceThreshold = 200;
         front.getAddresses(response);
       }},
  };
  // Steps run in order, and each must raise the server's request count to i + 1. Only the last
  // body received is parsed.
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].event);
    expected[i].send();
    ASSERT_TRUE(server.waitForRequests(i + 1));
    rapidjson::Document body;
    body.Parse(server.received().back().body.c_str());
    // Each request body is a JSON array with exactly one event.
    ASSERT_TRUE(body.IsArray() && body.Size() == 1);
    const auto& event = body[0];
    EXPECT_EQ(test::text(event["event"]), expected[i].event);
    EXPECT_EQ(test::text(event["dataset"]), "places");
    EXPECT_EQ(test::text(event["datasetVersion"]), "7");
    // Only the update event names its region and lists all its tiles; request events list the
    // region's address tiles and boundary tiles separately.
    if (i == 0) {
      EXPECT_EQ(test::text(event["region"]), "north");
      EXPECT_EQ(test::texts(event["tiles"]), (std::vector<std::string>{"5-0-0", "6-0-1"}));
    } else {
      EXPECT_EQ(test::texts(event["addressTiles"]), std::vector<std::string>{"6-0-1"});
      EXPECT_EQ(test::texts(event["boundaryTiles"]), std::vector<std::string>{"5-0-0"});
    }
  }
}

}  // namespace
}  // namespace lumora::search
