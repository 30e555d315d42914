/*
 * Tests the search feedback events. makeFeedbackTemplate turns a request and an optional chosen
 * result into JSON text. makeFinishedFeedbackEvent parses that text and adds the feedback
 * properties, the response's results or error, a location and app metadata. sendFeedbackEvent does
 * both steps and posts the result through the sender's platform client. Every check parses the
 * produced text back with rapidjson and compares member names, values and JSON number types, and
 * the RecordingPlatformClient keeps each posted event so its count, text and deferral flag can be
 * checked.
 */
#include "lumora/core/telemetry/feedback_event.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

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
using ::testing::UnorderedElementsAre;

// Location provider that returns the same point on every call and never a viewport, so only
// lat/lng can come from it.
class OneLocation final : public LocationProvider {
 public:
  explicit OneLocation(Point location) : location_(location) {}
  std::optional<Point> getLocation() override { return location_; }
  std::optional<LonLatBBox> getViewport() override { return std::nullopt; }

 private:
  Point location_;
};

// Baseline request for every test here: "suggest" is appended to the sender's base URL to form
// "endpoint", and sessionID becomes "sessionIdentifier".
RequestOptions feedbackRequest() {
  RequestOptions request;
  request.query = "museum";
  request.endpoint = "suggest";
  request.sessionID = "session-F";
  return request;
}

class FeedbackTemplateTest : public ::testing::Test {
 protected:
  // Renders the template with the fixture's sender and parses the text back, so members are
  // checked as a receiver of the JSON would see them.
  rapidjson::Document templateOf(const RequestOptions& request,
                                 const std::optional<SearchResult>& result) {
    return parseObject(makeFeedbackTemplate(sender, request, result));
  }

  // The request parameters a template carries, read back.
  rapidjson::Document parametersOf(const SearchOptions& options) {
    auto request = feedbackRequest();
    request.options = options;
    // requestParamsJSON is a JSON document stored as a string inside the event, so it is parsed a
    // second time; no result is passed, so only the options shape it.
    return parseObject(text(templateOf(request, std::nullopt)["requestParamsJSON"]));
  }

  // The base URL ends in "/" and the endpoint is appended directly; the null location provider
  // keeps lat/lng out of every template built by this fixture.
  SearchOnlineEventsSender sender{"https://api.example.test/search/v1/", "agent",
                                  std::make_shared<test::RecordingPlatformClient>(), nullptr};
};

TEST_F(FeedbackTemplateTest, WithoutResultHasPlaceholders) {
  auto request = feedbackRequest();
  request.options.limit = 5;
  request.options.language = {{"en"}};
  // limit and language are set, yet requestParamsJSON stays "{}" below, because these two go to
  // the top-level "limit" and "language" members instead.
  const auto event = templateOf(request, std::nullopt);
  // ElementsAre with a sorted list checks the members in exactly the order memberNames reports
  // them, not just as a set.
  EXPECT_THAT(memberNames(event),
              ElementsAre("created", "endpoint", "event", "language", "limit", "queryString",
                          "requestParamsJSON", "resultId", "resultIndex", "schema",
                          "selectedItemName", "sessionIdentifier", "userAgent"));
  EXPECT_EQ(text(event["event"]), "search.feedback");
  EXPECT_EQ(text(event["endpoint"]), "https://api.example.test/search/v1/suggest");
  EXPECT_EQ(text(event["requestParamsJSON"]), "{}");
  // Without a chosen result the result members still appear, filled with "<Not available>" and an
  // index of -1.
  EXPECT_EQ(text(event["resultId"]), "<Not available>");
  EXPECT_TRUE(event["resultIndex"].IsInt());
  EXPECT_EQ(event["resultIndex"].GetInt(), -1);
  // The template's schema is 2.2; the finished event checked further down reports 2.3.
  EXPECT_EQ(text(event["schema"]), "search.feedback-2.2");
  EXPECT_EQ(text(event["selectedItemName"]), "<Not available>");
  EXPECT_EQ(text(event["sessionIdentifier"]), "session-F");
}

TEST_F(FeedbackTemplateTest, ResultFieldsDescribeTheChosenResult) {
  struct Case {
    const char* name;
    std::optional<uint32_t> serverIndex;
    std::vector<std::string> names;
    std::optional<Point> center;
    std::vector<std::string> resultMembers;
    int expectedIndex;
  };
  // Server result: serverIndex 4 gives resultIndex 4, and its center adds resultCoordinates. User
  // record: no serverIndex gives -1 and no center means no coordinates. No names: serverIndex 0 is
  // kept as 0, not read as absent, and selectedItemName is left out.
  const std::vector<Case> cases = {
      {"server result",
       4,
       {"Louvre", "Le Louvre"},
       Point{2.33, 48.86},
       {"resultCoordinates", "resultId", "resultIndex", "selectedItemName"},
       4},
      {"user record",
       std::nullopt,
       {"Home"},
       std::nullopt,
       {"resultId", "resultIndex", "selectedItemName"},
       -1},
      {"no names", 0, {}, std::nullopt, {"resultId", "resultIndex"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SearchResult result;
    result.id = "id-1";
    result.serverIndex = c.serverIndex;
    result.names = c.names;
    result.center = c.center;
    auto event = templateOf(feedbackRequest(), result);
    std::vector<std::string> members;
    for (const auto& name : memberNames(event)) {
      // Only result-related members are kept, so the request members of the template don't disturb
      // the comparison.
      if (name.starts_with("result") || name == "selectedItemName") members.push_back(name);
    }
    EXPECT_EQ(members, c.resultMembers);
    EXPECT_EQ(event["resultIndex"].GetInt(), c.expectedIndex);
    EXPECT_EQ(text(event["resultId"]), "id-1");
    if (!c.names.empty()) {
      // selectedItemName is the first name only, e.g. "Louvre" rather than "Le Louvre".
      EXPECT_EQ(text(event["selectedItemName"]), c.names.front());
    }
    if (c.center) {
      // Coordinates are written as [x, y], the same order as lng, lat: [2.33, 48.86].
      EXPECT_THAT(numbers(event["resultCoordinates"]), ElementsAre(c.center->x, c.center->y));
    }
  }
}

TEST_F(FeedbackTemplateTest, RequestParametersKeepTheRequestsPairings) {
  struct Case {
    const char* name;
    SearchOptions options;
    std::vector<std::pair<std::string, std::string>> textMembers;  // in key order
  };
  SearchOptions etaWithoutProfile;
  etaWithoutProfile.etaType = "navigation";
  SearchOptions profileAndEta;
  profileAndEta.navProfile = "driving";
  profileAndEta.etaType = "navigation";
  SearchOptions sarWithoutRoute;
  sarWithoutRoute.sarType = "isochrone";
  SearchOptions routeWithOverride;
  routeWithOverride.route = {{Point{-120.2, 38.5}}};
  routeWithOverride.sarType = "isochrone";
  routeWithOverride.addonAPI = {{{"route_geometry", "custom"}, {"extra", "1"}}};
  // eta_type is dropped without a navigation profile, and sar_type is dropped without a route.
  // With a route, the route is written as encoded text next to route_geometry, and addonAPI
  // entries are merged in, its "route_geometry" value replacing the default shown in the next
  // test.
  const std::vector<Case> cases = {
      {"eta without profile", etaWithoutProfile, {}},
      {"profile and eta",
       profileAndEta,
       {{"eta_type", "navigation"}, {"navigation_profile", "driving"}}},
      {"sar without route", sarWithoutRoute, {}},
      {"route with override",
       routeWithOverride,
       {{"extra", "1"},
        {"route", "_izlhA~rlgdF"},
        {"route_geometry", "custom"},
        {"sar_type", "isochrone"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parameters = parametersOf(c.options);
    std::vector<std::pair<std::string, std::string>> members;
    // Every member is read as text, so each of these parameters must be a JSON string, and the
    // vector comparison also pins their order.
    for (const auto& member : parameters.GetObject())
      members.emplace_back(member.name.GetString(), text(member.value));
    EXPECT_EQ(members, c.textMembers);
  }
}

TEST_F(FeedbackTemplateTest, RequestParametersCarryOriginAndTimeDeviation) {
  SearchOptions options;
  options.origin = Point{13.4, 52.5};
  options.timeDeviation = 7.5;
  options.route = {{Point{-120.2, 38.5}}};
  const auto parameters = parametersOf(options);
  // With no addonAPI override, route_geometry falls back to "polyline6". origin stays a number
  // array and time_deviation a double.
  EXPECT_THAT(memberNames(parameters),
              ElementsAre("origin", "route", "route_geometry", "time_deviation"));
  EXPECT_THAT(numbers(parameters["origin"]), ElementsAre(13.4, 52.5));
  EXPECT_EQ(text(parameters["route_geometry"]), "polyline6");
  EXPECT_EQ(parameters["time_deviation"].GetDouble(), 7.5);
}

// Sets every optional feedback property, so the finished event shows every member; the screenshot
// bytes 'a','b','c' are expected back as base64 "YWJj".
FeedbackProperties fullProperties() {
  FeedbackProperties properties;
  properties.feedbackReason = "wrong_location";
  properties.feedbackText = "It is across the river";
  properties.screenshot = std::vector<uint8_t>{'a', 'b', 'c'};
  properties.reportLocation = Point{2.5, 48.5};
  properties.appUserId = "user-9";
  properties.appSessionId = "app-session-3";
  properties.feedbackId = "feedback-1";
  properties.isTest = true;
  return properties;
}

class FinishedFeedbackTest : public FeedbackTemplateTest {
 protected:
  // Builds a template without a chosen result from response.request and completes it. On failure
  // it parses "{}" so the test goes on with an empty object after the failed expectation.
  rapidjson::Document finished(const FeedbackProperties& properties, const SearchResponse& response,
                               const std::optional<Point>& location = std::nullopt,
                               const FeedbackAppInfo& app = {}) {
    const auto text =
        makeFinishedFeedbackEvent(makeFeedbackTemplate(sender, response.request, std::nullopt),
                                  properties, response, location, app);
    EXPECT_TRUE(text);
    return parseObject(text.value_or("{}"));
  }

  // "searchResultsJson" read back.
  rapidjson::Document resultsOf(const SearchResponse& response) {
    // Default properties are enough here. searchResultsJson is a string holding JSON, so it is
    // parsed again, and a parse error prints the raw text.
    const auto event = finished(FeedbackProperties{}, response);
    rapidjson::Document results;
    const auto json = text(event["searchResultsJson"]);
    results.Parse(json.c_str());
    EXPECT_FALSE(results.HasParseError()) << json;
    return results;
  }

  // The fixed responseUUID is what the finished event must report as "responseUuid".
  SearchResponse responseWith(std::vector<SearchResult> results) {
    SearchResponse response;
    response.request = feedbackRequest();
    response.results = std::move(results);
    response.responseUUID = "response-7";
    return response;
  }
};

TEST_F(FinishedFeedbackTest, CompletesTheTemplate) {
  // The explicit location (2.5, 48.5) is expected as lng 2.5 and lat 48.5. UnorderedElementsAre is
  // used because the finished event's member order is not pinned, unlike the template's.
  const auto event = finished(fullProperties(), responseWith({}), Point{2.5, 48.5},
                              FeedbackAppInfo{"Maps", "3.1"});
  EXPECT_THAT(memberNames(event),
              UnorderedElementsAre("appMetadata", "created", "endpoint", "event", "feedbackId",
                                   "feedbackReason", "feedbackText", "isTest", "lat", "lng",
                                   "queryString", "requestParamsJSON", "responseUuid", "resultId",
                                   "resultIndex", "schema", "screenshot", "searchResultsJson",
                                   "selectedItemName", "sessionIdentifier", "userAgent"));
  EXPECT_THAT(memberNames(event["appMetadata"]),
              UnorderedElementsAre("name", "sessionId", "userId", "version"));
  EXPECT_EQ(text(event["appMetadata"]["name"]), "Maps");
  EXPECT_EQ(text(event["appMetadata"]["sessionId"]), "app-session-3");
  EXPECT_EQ(text(event["appMetadata"]["userId"]), "user-9");
  EXPECT_EQ(text(event["appMetadata"]["version"]), "3.1");
  EXPECT_EQ(text(event["event"]), "search.feedback");
  EXPECT_EQ(text(event["feedbackId"]), "feedback-1");
  EXPECT_EQ(text(event["feedbackReason"]), "wrong_location");
  EXPECT_EQ(text(event["feedbackText"]), "It is across the river");
  EXPECT_TRUE(event["isTest"].IsTrue());
  EXPECT_EQ(event["lat"].GetDouble(), 48.5);
  EXPECT_EQ(event["lng"].GetDouble(), 2.5);
  EXPECT_EQ(text(event["responseUuid"]), "response-7");
  EXPECT_EQ(text(event["schema"]), "search.feedback-2.3");
  EXPECT_EQ(text(event["screenshot"]), "YWJj");
  // An empty result list is written as "[]", not left out.
  EXPECT_EQ(text(event["searchResultsJson"]), "[]");
}

TEST_F(FinishedFeedbackTest, OptionalInputsOnlyLeaveOutTheirMembers) {
  // Two events with default properties show what is always present: feedbackReason is written even
  // when empty, while feedbackText, screenshot, lat/lng and appMetadata are left out.
  const auto first = finished(FeedbackProperties{}, responseWith({}));
  const auto second = finished(FeedbackProperties{}, responseWith({}));
  EXPECT_THAT(memberNames(first),
              UnorderedElementsAre("created", "endpoint", "event", "feedbackId", "feedbackReason",
                                   "isTest", "queryString", "requestParamsJSON", "responseUuid",
                                   "resultId", "resultIndex", "schema", "searchResultsJson",
                                   "selectedItemName", "sessionIdentifier", "userAgent"));
  // With no feedbackId given, a UUID is generated for each event, so two calls give different ids.
  EXPECT_THAT(text(first["feedbackId"]), MatchesRegex(test::kUuidPattern));
  EXPECT_NE(text(first["feedbackId"]), text(second["feedbackId"]));
  EXPECT_TRUE(first["isTest"].IsFalse());

  FeedbackProperties onlyUser;
  onlyUser.appUserId = "user-1";
  // An empty app name is left out of appMetadata while the version "2.0" and the userId from the
  // properties are kept.
  const auto event = finished(onlyUser, responseWith({}), std::nullopt, {"", "2.0"});
  EXPECT_THAT(memberNames(event["appMetadata"]), UnorderedElementsAre("userId", "version"));
}

// external_ids lists only the provider keys ("tripadvisor", "foursquare"), not their values, and
// "name" is the first name.
TEST_F(FinishedFeedbackTest, ResultsAreListedWithTheirNamesButNotTheirExternalIds) {
  SearchResult full;
  full.id = "poi.1";
  full.names = {"Louvre", "Le Louvre"};
  full.languages = {"en", "fr"};
  full.types = {ResultType::Poi, ResultType::Address};
  full.descrAddress = "Paris";
  full.externalIDs = {{{"tripadvisor", "123"}, {"foursquare", "abc"}}};
  full.categories = {{"museum"}};
  full.center = Point{2.33, 48.86};
  SearchResult bare;
  bare.id = "bare";
  const auto results = resultsOf(responseWith({full, bare}));
  ASSERT_TRUE(results.IsArray());
  ASSERT_EQ(results.Size(), 2u);
  const auto& first = results[0];
  EXPECT_THAT(memberNames(first),
              UnorderedElementsAre("address", "category", "coordinates", "external_ids", "id",
                                   "language", "name", "result_type"));
  EXPECT_EQ(text(first["address"]), "Paris");
  EXPECT_THAT(texts(first["category"]), ElementsAre("museum"));
  EXPECT_THAT(numbers(first["coordinates"]), ElementsAre(2.33, 48.86));
  EXPECT_THAT(texts(first["external_ids"]), UnorderedElementsAre("tripadvisor", "foursquare"));
  EXPECT_THAT(texts(first["language"]), ElementsAre("en", "fr"));
  EXPECT_EQ(text(first["name"]), "Louvre");
  EXPECT_THAT(texts(first["result_type"]), ElementsAre("Poi", "Address"));
  // A bare result still gets language and result_type, written even when empty, while its other
  // empty fields are left out.
  EXPECT_THAT(memberNames(results[1]), UnorderedElementsAre("id", "language", "result_type"));
}

// When the response holds an error, searchResultsJson becomes an object with errorType and
// message. Only HttpError adds httpCode, giving 3 members instead of 2.
TEST_F(FinishedFeedbackTest, ErrorsAreDescribedInsteadOfResults) {
  struct Case {
    Error error;
    std::string type;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ConnectionError{"RequestTimedOut"}, "ConnectionError", "RequestTimedOut"},
      {HttpError{401, "Not Authorized"}, "HttpError", "Not Authorized"},
      {InternalError{"Invalid json response"}, "InternalError", "Invalid json response"},
      {RequestCancelled{"Request was cancelled"}, "RequestCancelled", "Request was cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto response = responseWith({});
    response.results = makeError(c.error);
    const auto error = resultsOf(response);
    ASSERT_TRUE(error.IsObject());
    const bool http = c.type == "HttpError";
    EXPECT_EQ(memberNames(error).size(), http ? 3u : 2u);
    EXPECT_EQ(text(error["errorType"]), c.type);
    EXPECT_EQ(text(error["message"]), c.message);
    if (http) {
      EXPECT_EQ(error["httpCode"].GetInt(), 401);
    }
  }
}

TEST_F(FinishedFeedbackTest, TemplateThatIsNoObjectGivesNoEvent) {
  // An empty text, an array, a JSON string and a truncated object are each rejected with an empty
  // optional, not with a partial event.
  for (const char* bad : {"", "[1,2]", "\"text\"", "{\"a\":"}) {
    EXPECT_FALSE(
        makeFinishedFeedbackEvent(bad, FeedbackProperties{}, responseWith({}), std::nullopt, {}))
        << bad;
  }
}

// Each invalid UTF-8 byte or cut-off sequence becomes U+FFFD (bytes EF BF BD), e.g. "ok \xc3"
// becomes "ok " plus one replacement. A NaN coordinate is written as null, so the whole text still
// parses.
TEST_F(FinishedFeedbackTest, BadTextAndNumbersStillGiveValidJson) {
  FeedbackProperties properties;
  properties.feedbackReason = "\xff";
  properties.feedbackText = "ok \xc3";
  SearchResult result;
  result.id = "\xfe";
  result.names = {"\x80"};
  result.center = Point{std::nan(""), 0};
  const auto event = finished(properties, responseWith({result}), Point{std::nan(""), 1});
  EXPECT_EQ(text(event["feedbackReason"]), "\xef\xbf\xbd");
  EXPECT_EQ(text(event["feedbackText"]), "ok \xef\xbf\xbd");
  EXPECT_TRUE(event["lng"].IsNull());
  rapidjson::Document results;
  results.Parse(text(event["searchResultsJson"]).c_str());
  ASSERT_FALSE(results.HasParseError());
  EXPECT_EQ(text(results[0]["id"]), "\xef\xbf\xbd");
}

TEST(SendFeedbackTest, PostsAtOnceWithTheBestKnownLocation) {
  struct Case {
    const char* name;
    std::optional<Point> reported;
    std::shared_ptr<LocationProvider> provider;
    std::optional<Point> expected;
  };
  // A reported location beats the provider's, e.g. (1, 2) over (5, 6). With no report the
  // provider's answer is used, and with neither there are no lat/lng members.
  const std::vector<Case> cases = {
      {"reported", Point{1, 2}, std::make_shared<OneLocation>(Point{5, 6}), Point{1, 2}},
      {"from provider", std::nullopt, std::make_shared<OneLocation>(Point{5, 6}), Point{5, 6}},
      {"unknown", std::nullopt, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = std::make_shared<test::RecordingPlatformClient>();
    const SearchOnlineEventsSender sender("https://api.example.test/", "agent", client, c.provider);
    FeedbackProperties properties;
    properties.feedbackReason = "other";
    properties.reportLocation = c.reported;
    SearchResponse response;
    response.request = feedbackRequest();
    SearchResult chosen;
    chosen.id = "chosen";
    chosen.serverIndex = 2;
    sendFeedbackEvent(sender, properties, response, chosen);
    const auto events = client->events();
    ASSERT_EQ(events.size(), 1u);
    // Feedback is posted at once, never deferred, and the chosen result's serverIndex 2 becomes
    // resultIndex 2.
    EXPECT_FALSE(events.front().deferral);
    const auto event = parseObject(events.front().text);
    EXPECT_EQ(text(event["schema"]), "search.feedback-2.3");
    EXPECT_EQ(text(event["resultId"]), "chosen");
    EXPECT_EQ(event["resultIndex"].GetInt(), 2);
    ASSERT_EQ(event.HasMember("lng"), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(event["lng"].GetDouble(), c.expected->x);
      EXPECT_EQ(event["lat"].GetDouble(), c.expected->y);
    }
  }
}

// A device on the move: each answer lies one degree further east.
class MovingLocation final : public LocationProvider {
 public:
  // Pre-increment makes the first answer x = 1 and the second x = 2, which shows how many times
  // the provider was asked.
  std::optional<Point> getLocation() override { return Point{static_cast<double>(++asked_), 0}; }
  std::optional<LonLatBBox> getViewport() override { return std::nullopt; }

 private:
  int asked_ = 0;
};

// lng 2.0 shows that sendFeedbackEvent asks the provider once for the template and again for the
// report location, in that order.
TEST(SendFeedbackTest, ReportLocationIsAskedAfterTheTemplateIsBuilt) {
  auto client = std::make_shared<test::RecordingPlatformClient>();
  const SearchOnlineEventsSender sender("https://api.example.test/", "agent", client,
                                        std::make_shared<MovingLocation>());
  FeedbackProperties properties;
  properties.feedbackReason = "other";
  SearchResponse response;
  response.request = feedbackRequest();
  sendFeedbackEvent(sender, properties, response, std::nullopt);
  const auto events = client->events();
  ASSERT_EQ(events.size(), 1u);
  // The template took the first answer; the report location, the second.
  EXPECT_EQ(parseObject(events.front().text)["lng"].GetDouble(), 2.0);
}

}  // namespace
}  // namespace lumora::search
