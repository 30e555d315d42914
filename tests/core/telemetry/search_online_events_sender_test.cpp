/*
 * Tests the online search events of SearchOnlineEventsSender. onStart, onQueryChanged and
 * onSelected each turn a request, and for a selection a result, into JSON text and post it at once
 * through the platform client. The RecordingPlatformClient keeps what was posted, and the tests
 * parse it back to compare member order, values and JSON number types. A LocationProvider supplies
 * the device location (lat/lng) and the viewport (map center and zoom), and each of these members
 * appears only when the provider returns a value.
 */
#include "lumora/core/telemetry/search_online_events_sender.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumora/model/geo_utils.hpp"
#include "tests/support/telemetry_test_support.hpp"

namespace lumora::search {
namespace {

using test::memberNames;
using test::numbers;
using test::parseObject;
using test::text;
using test::texts;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Ends in "/" because the request endpoint is appended directly, giving kBaseUrl + "suggest".
constexpr const char* kBaseUrl = "https://api.example.test/search/v1/";

// Returns the given location and viewport unchanged on every call; nullopt stands for "not known".
class FixedLocationProvider final : public LocationProvider {
 public:
  FixedLocationProvider(std::optional<Point> location, std::optional<LonLatBBox> viewport)
      : location_(location), viewport_(viewport) {}
  std::optional<Point> getLocation() override { return location_; }
  std::optional<LonLatBBox> getViewport() override { return viewport_; }

 private:
  std::optional<Point> location_;
  std::optional<LonLatBBox> viewport_;
};

// Its midpoint, lng 11 and lat 51, is what mapCenterLng/mapCenterLat must report.
const LonLatBBox kViewport{{10, 50}, {12, 52}};

class OnlineEventsTest : public ::testing::Test {
 protected:
  // The default null provider yields events without any location or map members.
  SearchOnlineEventsSender makeSender(std::shared_ptr<LocationProvider> provider = nullptr) {
    return SearchOnlineEventsSender(kBaseUrl, "agent/2.1", client, std::move(provider));
  }

  // The only event posted so far; all online events are sent at once.
  rapidjson::Document onlyEvent() {
    const auto events = client->events();
    EXPECT_EQ(events.size(), 1u);
    // Returning an empty object after a failed count check lets the caller's later expectations
    // run instead of reading a missing element.
    if (events.empty()) return parseObject("{}");
    EXPECT_FALSE(events.front().deferral);
    return parseObject(events.front().text);
  }

  // Each TEST_F gets a fresh fixture and so a fresh client, so event counts start at zero.
  std::shared_ptr<test::RecordingPlatformClient> client =
      std::make_shared<test::RecordingPlatformClient>();
};

RequestOptions searchRequest() {
  RequestOptions request;
  request.query = "coffee";
  request.endpoint = "suggest";
  return request;
}

TEST_F(OnlineEventsTest, StartCarriesEveryOptionAndTheDeviceSituation) {
  auto request = searchRequest();
  auto& options = request.options;
  options.countries = {{"de", "fr"}};
  options.language = {{"en"}};
  options.types = {{QueryType::Poi, QueryType::Address}};
  options.bbox = LonLatBBox{{1.5, 2.5}, {3.5, 4.5}};
  options.fuzzyMatch = false;
  options.proximity = Point{2.35, 48.85};
  options.limit = 7;
  // Every option is set, and the provider knows both location and viewport, so the event carries
  // every member onStart can write.
  makeSender(std::make_shared<FixedLocationProvider>(Point{13.4, 52.5}, kViewport))
      .onStart("session-A", request);

  const auto event = onlyEvent();
  EXPECT_THAT(
      memberNames(event),
      ElementsAre("bbox", "country", "created", "endpoint", "event", "fuzzyMatch", "language",
                  "lat", "limit", "lng", "mapCenterLat", "mapCenterLng", "mapZoom", "proximity",
                  "queryString", "sessionIdentifier", "types", "userAgent"));
  EXPECT_THAT(numbers(event["bbox"]), ElementsAre(1.5, 2.5, 3.5, 4.5));
  EXPECT_THAT(texts(event["country"]), ElementsAre("de", "fr"));
  EXPECT_THAT(text(event["created"]), MatchesRegex(test::kCreatedPattern));
  EXPECT_EQ(text(event["endpoint"]), std::string(kBaseUrl) + "suggest");
  EXPECT_EQ(text(event["event"]), "search.start");
  // An explicitly set false is written, while unset options are left out, as the default request
  // in the next test shows.
  EXPECT_TRUE(event["fuzzyMatch"].IsFalse());
  EXPECT_THAT(texts(event["language"]), ElementsAre("en"));
  EXPECT_EQ(event["lat"].GetDouble(), 52.5);
  EXPECT_EQ(event["lng"].GetDouble(), 13.4);
  EXPECT_EQ(event["limit"].GetUint(), 7u);
  EXPECT_EQ(event["mapCenterLat"].GetDouble(), 51);
  EXPECT_EQ(event["mapCenterLng"].GetDouble(), 11);
  // mapZoom must be an unsigned integer equal to getMapZoom of the same viewport.
  EXPECT_TRUE(event["mapZoom"].IsUint());
  EXPECT_EQ(event["mapZoom"].GetUint(), getMapZoom(kViewport));
  EXPECT_THAT(numbers(event["proximity"]), ElementsAre(2.35, 48.85));
  EXPECT_EQ(text(event["queryString"]), "coffee");
  EXPECT_EQ(text(event["sessionIdentifier"]), "session-A");
  ASSERT_TRUE(event["types"].IsArray());
  ASSERT_EQ(event["types"].Size(), 2u);
  // Types are written as unsigned numbers in request order, not as names.
  EXPECT_TRUE(event["types"][0].IsUint());
  EXPECT_EQ(event["types"][0].GetUint(), 9u);
  EXPECT_EQ(event["types"][1].GetUint(), 8u);
  EXPECT_EQ(text(event["userAgent"]), "agent/2.1");
}

TEST_F(OnlineEventsTest, LocationFieldsFollowWhatTheProviderKnows) {
  struct Case {
    const char* name;
    std::shared_ptr<LocationProvider> provider;
    std::vector<std::string> members;
  };
  // Members present with or without a provider. with() sorts because the comparison below is
  // exact, order included.
  const std::vector<std::string> always = {"created",     "endpoint",          "event",
                                           "queryString", "sessionIdentifier", "userAgent"};
  auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), always.begin(), always.end());
    std::sort(extra.begin(), extra.end());
    return extra;
  };
  const std::vector<Case> cases = {
      {"no provider", nullptr, always},
      {"nothing known", std::make_shared<FixedLocationProvider>(std::nullopt, std::nullopt),
       always},
      {"location only", std::make_shared<FixedLocationProvider>(Point{1, 2}, std::nullopt),
       with({"lat", "lng"})},
      {"viewport only", std::make_shared<FixedLocationProvider>(std::nullopt, kViewport),
       with({"mapCenterLat", "mapCenterLng", "mapZoom"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto recording = std::make_shared<test::RecordingPlatformClient>();
    // An empty user agent is still written, as "".
    SearchOnlineEventsSender(kBaseUrl, "", recording, c.provider).onStart("s", searchRequest());
    ASSERT_EQ(recording->events().size(), 1u);
    const auto event = parseObject(recording->events().front().text);
    EXPECT_EQ(memberNames(event), c.members);
    EXPECT_EQ(text(event["userAgent"]), "");
  }
}

TEST_F(OnlineEventsTest, SessionIdentifierPrefersTheRequestsThenThePassedOne) {
  struct Case {
    std::string requestSession;
    std::optional<std::string> passed;
    std::optional<std::string> expected;  // absent: a new identifier
  };
  // A non-empty request session wins over the passed one, and an empty one counts as absent. The
  // two identical last cases each need a new identifier, and the check at the end requires them to
  // differ, so nothing is reused between events.
  const std::vector<Case> cases = {
      {"from-request", "passed", "from-request"},
      {"from-request", std::nullopt, "from-request"},
      {"", "passed", "passed"},
      {"", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  // One sender serves all cases, so its events pile up in the shared client in call order and are
  // matched to cases by index.
  const auto sender = makeSender();
  for (const auto& c : cases) {
    auto request = searchRequest();
    request.sessionID = c.requestSession;
    sender.onStart(c.passed, request);
  }
  const auto events = client->events();
  ASSERT_EQ(events.size(), cases.size());
  std::vector<std::string> fresh;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto identifier = text(parseObject(events[i].text)["sessionIdentifier"]);
    if (cases[i].expected) {
      EXPECT_EQ(identifier, *cases[i].expected) << i;
    } else {
      EXPECT_THAT(identifier, MatchesRegex(test::kUuidPattern));
      fresh.push_back(identifier);
    }
  }
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_NE(fresh[0], fresh[1]);
}

TEST_F(OnlineEventsTest, QueryChangeIsSentOnlyForAChangedQuery) {
  struct Case {
    std::string oldQuery;
    std::string newQuery;
    bool sent;
  };
  // Sent only when the old query is non-empty and differs from the new one, so the first keystroke
  // ("" to "cof") posts nothing.
  const std::vector<Case> cases = {
      {"", "cof", false},
      {"cof", "cof", false},
      {"cof", "coffee", true},
  };
  auto request = searchRequest();
  request.options.proximity = Point{2.35, 48.85};
  request.options.limit = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldQuery + " -> " + c.newQuery);
    auto recording = std::make_shared<test::RecordingPlatformClient>();
    SearchOnlineEventsSender(kBaseUrl, "agent", recording, nullptr)
        .onQueryChanged("session-B", request, c.newQuery, c.oldQuery);
    const auto events = recording->events();
    ASSERT_EQ(events.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const auto event = parseObject(events.front().text);
    // proximity is carried, but limit is not, even though the request sets it.
    EXPECT_THAT(memberNames(event),
                ElementsAre("created", "endpoint", "event", "newQuery", "oldQuery", "proximity",
                            "sessionIdentifier", "userAgent"));
    EXPECT_EQ(text(event["event"]), "search.query_change");
    EXPECT_EQ(text(event["oldQuery"]), c.oldQuery);
    EXPECT_EQ(text(event["newQuery"]), c.newQuery);
    EXPECT_THAT(numbers(event["proximity"]), ElementsAre(2.35, 48.85));
    EXPECT_EQ(text(event["sessionIdentifier"]), "session-B");
  }
}

TEST_F(OnlineEventsTest, SelectDescribesServerResultsOnly) {
  SearchResult userRecord;
  userRecord.id = "record";
  userRecord.names = {"Home"};
  const auto sender = makeSender();
  // A result without serverIndex posts nothing at all.
  sender.onSelected(std::nullopt, searchRequest(), userRecord);
  EXPECT_TRUE(client->events().empty());

  SearchResult server;
  server.id = "poi.42";
  server.names = {"Café Central", "Central"};
  server.serverIndex = 3;
  auto request = searchRequest();
  request.sessionID = "session-C";
  request.options.limit = 4;
  // serverIndex 3 becomes an unsigned resultIndex 3, resultPlaceName is the first name, and limit
  // is written for this event.
  sender.onSelected(std::nullopt, request, server);
  const auto event = onlyEvent();
  EXPECT_THAT(memberNames(event),
              ElementsAre("created", "endpoint", "event", "limit", "queryString", "resultId",
                          "resultIndex", "resultPlaceName", "sessionIdentifier", "userAgent"));
  EXPECT_EQ(text(event["event"]), "search.select");
  EXPECT_EQ(text(event["resultId"]), "poi.42");
  EXPECT_TRUE(event["resultIndex"].IsUint());
  EXPECT_EQ(event["resultIndex"].GetUint(), 3u);
  EXPECT_EQ(text(event["resultPlaceName"]), "Café Central");
  EXPECT_EQ(text(event["sessionIdentifier"]), "session-C");
}

TEST_F(OnlineEventsTest, ResultWithoutNamesIsSelectedWithoutAPlaceName) {
  SearchResult server;
  server.id = "nameless";
  // serverIndex 0 still marks a server result, so the event is posted, only without a place name.
  server.serverIndex = 0;
  makeSender().onSelected(std::nullopt, searchRequest(), server);
  const auto event = onlyEvent();
  EXPECT_FALSE(event.HasMember("resultPlaceName"));
  EXPECT_EQ(text(event["resultId"]), "nameless");
}

TEST_F(OnlineEventsTest, BadTextAndNumbersStillGiveValidJson) {
  auto request = searchRequest();
  request.query = "K\xc3\xb6ln \xff\xfe";
  request.options.proximity = Point{std::nan(""), std::numeric_limits<double>::infinity()};
  request.options.countries = {{"d\xc3"}};
  makeSender(std::make_shared<FixedLocationProvider>(
                 Point{std::nan(""), 1}, LonLatBBox{{std::nan(""), 0}, {std::nan(""), 1}}))
      .onStart("s", request);
  const auto posted = client->events();
  ASSERT_EQ(posted.size(), 1u);
  // Non-ASCII text is written as it is, bad bytes as U+FFFD.
  EXPECT_NE(posted.front().text.find("K\xc3\xb6ln \xef\xbf\xbd\xef\xbf\xbd"), std::string::npos);
  const auto event = parseObject(posted.front().text);
  EXPECT_EQ(text(event["queryString"]), "K\xc3\xb6ln \xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_THAT(texts(event["country"]), ElementsAre("d\xef\xbf\xbd"));
  // NaN and infinity are written as null, while mapZoom stays an unsigned integer even for a
  // viewport with NaN corners.
  EXPECT_TRUE(event["proximity"][0].IsNull());
  EXPECT_TRUE(event["lng"].IsNull());
  EXPECT_TRUE(event["mapZoom"].IsUint());
}

}  // namespace
}  // namespace lumora::search
