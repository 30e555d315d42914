/*
 * Checks the JSON events that SearchOfflineEventsSender posts through a recording platform client:
 * the members of forward, reverse, street-address and region-update events, how the top result is
 * described, how bad text and NaN numbers are written, and that concurrent calls each post one
 * event. result and response build a one-POI answer to the offline query 'louvre'; onlyEvent reads
 * the single event the fixture's sender posted, and forwardResult sends one forward event through
 * its own client and returns its result member.
 */
#include "lumora/model/search_offline_events_sender.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/support/telemetry_test_support.hpp"

namespace lumora::search {
namespace {

using test::memberNames;
using test::parseObject;
using test::text;
using test::texts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Tile lists are written back as arrays in the given order; an empty list still appears as an
// empty array.
const std::vector<std::string> kAddressTiles = {"1-2-3", "4-5-6"};
const std::vector<std::string> kBoundaryTiles = {"7-8-9"};

// One entry each in types, names and languages and one empty address, which gives the five members
// of the 'complete' case below.
SearchResult result(std::string id) {
  SearchResult r;
  r.id = std::move(id);
  r.types = {ResultType::Poi};
  r.names = {"Louvre"};
  r.languages = {"fr"};
  r.addresses = {{SearchAddress{}}};
  return r;
}

// The query 'louvre' turns up as queryString in forward events and as street in street-address
// events.
SearchResponse response(std::vector<SearchResult> results) {
  SearchResponse r;
  r.request.query = "louvre";
  r.request.endpoint = "offline";
  r.results = std::move(results);
  return r;
}

class OfflineEventsTest : public ::testing::Test {
 protected:
  // The only event posted so far; offline events are deferred by 0.
  rapidjson::Document onlyEvent() {
    const auto events = client->events();
    EXPECT_EQ(events.size(), 1u);
    // An empty object lets the test go on after the failed size check instead of indexing a
    // missing event.
    if (events.empty()) return parseObject("{}");
    EXPECT_EQ(events.front().deferral, std::optional<uint64_t>(0));
    return parseObject(events.front().text);
  }

  // The "result" member of a forward event for `response`.
  rapidjson::Document forwardResult(const SearchResponse& answer) {
    // A fresh client keeps this one event apart from the fixture's sender; at(0) throws if nothing
    // was posted.
    auto recording = std::make_shared<test::RecordingPlatformClient>();
    SearchOfflineEventsSender(recording).onSearchForward("ds", "v", {}, {}, answer);
    auto event = parseObject(recording->events().at(0).text);
    rapidjson::Document top;
    if (event.HasMember("result")) top.CopyFrom(event["result"], top.GetAllocator());
    return top;
  }

  std::shared_ptr<test::RecordingPlatformClient> client =
      std::make_shared<test::RecordingPlatformClient>();
  // The fixture's sender posts to client, which records every event for the checks.
  SearchOfflineEventsSender sender{client};
};

TEST_F(OfflineEventsTest, ForwardWithoutOptionsHasOnlyTheCommonMembers) {
  sender.onSearchForward("places", "2024.1", kAddressTiles, kBoundaryTiles,
                         response({result("a"), result("b")}));
  const auto event = onlyEvent();
  // Without request options no limit, origin or proximity member is written; the expected names
  // are in alphabetical order.
  EXPECT_THAT(memberNames(event), ElementsAre("addressTiles", "boundaryTiles", "created", "dataset",
                                              "datasetVersion", "event", "queryString", "result"));
  EXPECT_THAT(texts(event["addressTiles"]), ElementsAre("1-2-3", "4-5-6"));
  EXPECT_THAT(texts(event["boundaryTiles"]), ElementsAre("7-8-9"));
  EXPECT_THAT(text(event["created"]), MatchesRegex(test::kCreatedPattern));
  EXPECT_EQ(text(event["dataset"]), "places");
  EXPECT_EQ(text(event["datasetVersion"]), "2024.1");
  EXPECT_EQ(text(event["event"]), "search.offline.forward");
  EXPECT_EQ(text(event["queryString"]), "louvre");
  // Only the first of the two results is described.
  EXPECT_EQ(text(event["result"]["id"]), "a");
}

TEST_F(OfflineEventsTest, SearchEventsCarryTheirOwnRequestFields) {
  auto answer = response({});
  auto& options = answer.request.options;
  options.proximity = Point{2.35, 48.85};
  options.origin = Point{2.0, 48.0};
  options.limit = 3;
  options.urDistanceThreshold = 250.5;
  // The three kinds take different fields from one request: forward writes limit, origin,
  // proximity and queryString; reverse writes limit and the proximity as point; street addresses
  // writes proximity, urDistanceThreshold as radius and the query as street. No results means no
  // result member.
  sender.onSearchForward("d", "v", {}, kBoundaryTiles, answer);
  sender.onSearchReverse("d", "v", {}, kBoundaryTiles, answer);
  sender.onSearchAddresses("d", "v", {}, kBoundaryTiles, answer);
  const auto events = client->events();
  ASSERT_EQ(events.size(), 3u);

  const auto forward = parseObject(events[0].text);
  EXPECT_THAT(memberNames(forward),
              ElementsAre("addressTiles", "boundaryTiles", "created", "dataset", "datasetVersion",
                          "event", "limit", "origin", "proximity", "queryString"));
  EXPECT_THAT(texts(forward["addressTiles"]), IsEmpty());
  EXPECT_EQ(forward["limit"].GetUint(), 3u);
  // Points are objects with lat and lng members.
  EXPECT_THAT(memberNames(forward["origin"]), ElementsAre("lat", "lng"));
  EXPECT_EQ(forward["origin"]["lng"].GetDouble(), 2.0);
  EXPECT_EQ(forward["proximity"]["lat"].GetDouble(), 48.85);
  EXPECT_EQ(forward["proximity"]["lng"].GetDouble(), 2.35);

  const auto reverse = parseObject(events[1].text);
  EXPECT_THAT(memberNames(reverse),
              ElementsAre("addressTiles", "boundaryTiles", "created", "dataset", "datasetVersion",
                          "event", "limit", "point"));
  EXPECT_EQ(text(reverse["event"]), "search.offline.reverse");
  EXPECT_THAT(memberNames(reverse["point"]), ElementsAre("lat", "lng"));
  EXPECT_EQ(reverse["point"]["lng"].GetDouble(), 2.35);

  const auto addresses = parseObject(events[2].text);
  EXPECT_THAT(memberNames(addresses),
              ElementsAre("addressTiles", "boundaryTiles", "created", "dataset", "datasetVersion",
                          "event", "proximity", "radius", "street"));
  EXPECT_EQ(text(addresses["event"]), "search.offline.street_addresses");
  EXPECT_EQ(addresses["radius"].GetDouble(), 250.5);
  EXPECT_EQ(text(addresses["street"]), "louvre");
}

TEST_F(OfflineEventsTest, ErrorOrNoResultsGiveNoResultMember) {
  auto failed = response({});
  // An error in place of results leaves out result just as an empty list does.
  failed.results = makeError(InternalError{"Offline regions not added"});
  for (const auto& answer : {failed, response({})}) {
    auto recording = std::make_shared<test::RecordingPlatformClient>();
    SearchOfflineEventsSender(recording).onSearchReverse("d", "v", {}, {}, answer);
    ASSERT_EQ(recording->events().size(), 1u);
    EXPECT_FALSE(parseObject(recording->events().front().text).HasMember("result"));
  }
}

TEST_F(OfflineEventsTest, ResultDescribesTheTopResult) {
  auto top = result("poi.1");
  top.names = {"Louvre", "Le Louvre"};
  top.languages = {"en", "fr"};
  top.descrAddress = "Rue de Rivoli, Paris";
  top.distance = 12.5;
  top.center = Point{2.3376, 48.8606};
  SearchAddress first;
  first.houseNumber = "99";
  first.street = "Rue de Rivoli";
  first.country = "France";
  top.addresses = {{first, SearchAddress{}}};
  // Only first entries are described: the first name, language and type, and of the first address
  // only its set fields, so the second, empty address and the Address type are dropped.
  top.types = {ResultType::Poi, ResultType::Address};
  const auto described = forwardResult(response({top}));
  EXPECT_THAT(memberNames(described), ElementsAre("address", "center", "descrAddress", "distance",
                                                  "id", "language", "name", "type"));
  EXPECT_THAT(memberNames(described["address"]), ElementsAre("country", "houseNumber", "street"));
  EXPECT_EQ(text(described["address"]["houseNumber"]), "99");
  EXPECT_EQ(described["center"]["lat"].GetDouble(), 48.8606);
  EXPECT_EQ(described["center"]["lng"].GetDouble(), 2.3376);
  EXPECT_EQ(text(described["descrAddress"]), "Rue de Rivoli, Paris");
  EXPECT_EQ(described["distance"].GetDouble(), 12.5);
  EXPECT_EQ(text(described["id"]), "poi.1");
  EXPECT_EQ(text(described["language"]), "en");
  EXPECT_EQ(text(described["name"]), "Louvre");
  EXPECT_EQ(text(described["type"]), "Poi");
}

TEST_F(OfflineEventsTest, MissingFirstEntriesLeaveTheirMembersOut) {
  struct Case {
    const char* name;
    void (*change)(SearchResult&);
    std::vector<std::string> members;
  };
  // Each case changes one thing in the complete result: a type with no name or no types drops
  // type, and an empty or absent address list drops address.
  const std::vector<Case> cases = {
      {"complete", [](SearchResult&) {}, {"address", "id", "language", "name", "type"}},
      {"type 16",
       [](SearchResult& r) { r.types = {static_cast<ResultType>(16)}; },
       {"address", "id", "language", "name"}},
      {"no types", [](SearchResult& r) { r.types.clear(); }, {"address", "id", "language", "name"}},
      {"no names", [](SearchResult& r) { r.names.clear(); }, {"address", "id", "language", "type"}},
      {"no languages",
       [](SearchResult& r) { r.languages.clear(); },
       {"address", "id", "name", "type"}},
      {"empty address list",
       [](SearchResult& r) { r.addresses->clear(); },
       {"id", "language", "name", "type"}},
      {"no address list",
       [](SearchResult& r) { r.addresses.reset(); },
       {"id", "language", "name", "type"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto top = result("x");
    c.change(top);
    EXPECT_EQ(memberNames(forwardResult(response({top}))), c.members);
  }
}

TEST_F(OfflineEventsTest, AddressHoldsExactlyTheFieldsThatAreSet) {
  auto top = result("x");
  top.addresses->front().neighborhood = "Marais";
  auto described = forwardResult(response({top}));
  EXPECT_THAT(memberNames(described["address"]), ElementsAre("neighborhood"));
  EXPECT_EQ(text(described["address"]["neighborhood"]), "Marais");

  // An address list whose first entry has no fields set still yields address, as an empty object.
  described = forwardResult(response({result("y")}));
  ASSERT_TRUE(described["address"].IsObject());
  EXPECT_THAT(memberNames(described["address"]), IsEmpty());
}

TEST_F(OfflineEventsTest, UpdateRegionHasNoTileListsOfTheSearch) {
  // Region updates carry region and tiles, an empty list written as an empty array, but none of
  // the search events' tile lists.
  sender.onUpdateRegion("places", "2024.1", "region-7", {});
  const auto event = onlyEvent();
  EXPECT_THAT(memberNames(event),
              ElementsAre("created", "dataset", "datasetVersion", "event", "region", "tiles"));
  EXPECT_EQ(text(event["event"]), "search.offline.update_region");
  EXPECT_EQ(text(event["region"]), "region-7");
  ASSERT_TRUE(event["tiles"].IsArray());
  EXPECT_EQ(event["tiles"].Size(), 0u);
}

TEST_F(OfflineEventsTest, BadTextAndNumbersStillGiveValidJson) {
  auto top = result("id-\xc0");
  top.distance = std::nan("");
  top.center = Point{std::nan(""), 1};
  auto answer = response({top});
  // Bad text bytes in any text member are replaced so the event still parses as JSON, and NaN
  // numbers are written as null.
  answer.request.query = "\xe2\x82";
  answer.request.options.urDistanceThreshold = std::nan("");
  sender.onSearchAddresses("d\xff", "v", {"\x80"}, {}, answer);
  const auto event = onlyEvent();
  // The query appears as street here, and the NaN urDistanceThreshold as a null radius.
  EXPECT_EQ(text(event["street"]), "\xef\xbf\xbd");
  EXPECT_EQ(text(event["dataset"]), "d\xef\xbf\xbd");
  EXPECT_TRUE(event["radius"].IsNull());
  EXPECT_TRUE(event["result"]["distance"].IsNull());
  EXPECT_EQ(text(event["result"]["id"]), "id-\xef\xbf\xbd");
}

TEST_F(OfflineEventsTest, ConcurrentCallsEachPostTheirEvent) {
  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Even threads send forward events, odd ones region updates; 4 × 25 = 100 posts must all
    // arrive, each a parsable object with dataset.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        if (t % 2 == 0) {
          sender.onSearchForward("d", "v", kAddressTiles, {}, response({result("r")}));
        } else {
          sender.onUpdateRegion("d", "v", "region", kAddressTiles);
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  const auto events = client->events();
  ASSERT_EQ(events.size(), static_cast<size_t>(kThreads * kCallsPerThread));
  for (const auto& event : events)
    EXPECT_TRUE(parseObject(event.text).HasMember("dataset"));
}

}  // namespace
}  // namespace lumora::search
