// The place-autocomplete facade through the real core against a loopback
// service: typing, the answer's order, selection with and without a
// retrieve, reverse queries, failures and bad input, each call completed once
// on the main queue.
#include "lumora/api/facades/place_autocomplete.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lumora/api/engines/service_provider.hpp"
#include "tests/api/engines/engine_fixture.hpp"
#include "tests/api/facades/completion_recorder.hpp"

namespace LumoraSearch::PlaceAutocomplete {
namespace {

using namespace std::chrono_literals;

using lumora::test::FakeService;
using lumora::test::readFixture;

// A place retrieved for its center, a full place, a category, one whose
// retrieve fails, and one north of the pole.
constexpr const char* kAnswer = R"({"suggestions": [
  {"feature_name": "Louvre", "internal_id": "poi.202", "result_type": ["poi"],
   "action": {"endpoint": "retrieve", "path": "poi.202"}},
  {"feature_name": "Cafe Blue", "internal_id": "poi.101", "result_type": ["poi"],
   "coordinates": [13.4, 52.5], "description": "Main St 1", "distance": 120.5, "eta": 3,
   "category": ["cafe"], "routable_points": [{"name": "door", "coordinates": [13.41, 52.51]}],
   "action": {"endpoint": "retrieve", "path": "poi.101"}},
  {"feature_name": "Cafes", "internal_id": "cat.cafe", "result_type": ["category"],
   "action": {"endpoint": "retrieve", "path": "cat.cafe"}},
  {"feature_name": "Broken", "internal_id": "poi.303", "result_type": ["poi"],
   "action": {"endpoint": "retrieve", "path": "poi.303"}},
  {"feature_name": "Pole", "internal_id": "poi.404", "result_type": ["poi"],
   "coordinates": [13.4, 91], "action": {"endpoint": "retrieve", "path": "poi.404"}}
], "response_uuid": "uuid-autocomplete"})";

// Only a category, which suggestions leave out, so the list comes back empty and succeeds.
constexpr const char* kCategoriesOnly = R"({"suggestions": [
  {"feature_name": "Cafes", "internal_id": "cat.cafe", "result_type": ["category"],
   "action": {"endpoint": "retrieve", "path": "cat.cafe"}}]})";

// Only a suggestion whose retrieve fails, so the list fails with the retrieve's error.
constexpr const char* kBrokenOnly = R"({"suggestions": [
  {"feature_name": "Broken", "internal_id": "poi.303", "result_type": ["poi"],
   "action": {"endpoint": "retrieve", "path": "poi.303"}}]})";

// The answer when Cafe Blue is selected; its name, point, phone, routable point and place replace
// the suggestion's.
constexpr const char* kCafeRetrieved = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.45, 52.55]},
   "properties": {"id": "poi.101", "feature_name": "Cafe Blue retrieved", "place_type": ["poi"],
     "context": [{"layer": "place", "name": "Springfield"}], "metadata": {"phone": "+1 555 0100"},
     "routable_points": [{"name": "gate", "coordinates": [13.46, 52.56]}]}}]})";

// Two places and one without a point.
constexpr const char* kReverse = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.4, 52.5]},
   "properties": {"feature_name": "Cafe Blue", "place_type": ["poi"]}},
  {"type": "Feature", "properties": {"feature_name": "Nowhere", "place_type": ["poi"]}},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.5, 52.6]},
   "properties": {"feature_name": "Main St 1", "place_type": ["address"]}}]})";

// One place lies off the map, at longitude 200 and latitude 95, which fails the whole reverse
// answer.
constexpr const char* kReverseOffTheMap = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [13.4, 52.5]},
   "properties": {"feature_name": "Cafe Blue", "place_type": ["poi"]}},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [200, 95]},
   "properties": {"feature_name": "Off the map", "place_type": ["poi"]}}]})";

using SuggestionsOutcome = lumora::common::Expected<std::vector<Suggestion>, Error>;
using ResultOutcome = lumora::common::Expected<Result, Error>;

// A SearchError shows as its code, so errors with the same code compare equal whatever their
// domain or message; any Suggestion::Error other than invalidCoordinates shows as
// invalidResultType.
std::string describe(const Error& error) {
  if (const auto* search = std::get_if<SearchError>(&error))
    return "search " + std::to_string(search->errorCode());
  return std::get<Suggestion::Error>(error) == Suggestion::Error::invalidCoordinates
             ? "invalidCoordinates"
             : "invalidResultType";
}

// The names of a list, or the error it failed with.
std::string describe(const SuggestionsOutcome& outcome) {
  if (!outcome) return describe(outcome.error());
  std::string names;
  for (const auto& suggestion : *outcome)
    names += suggestion.name() + ";";
  return names;
}

std::string searchError(const SearchError& error) {
  return "search " + std::to_string(error.errorCode());
}

class PlaceAutocompleteTest : public LumoraSearch::test::EngineTest {
 protected:
  // An empty configuration and an explicit token, with the base URL set before create so the
  // facade talks to the loopback service.
  void SetUp() override {
    EngineTest::SetUp();
    configure({});
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, service_.baseUrl());
    auto created = Facade::create(LumoraSearch::test::kToken);
    ASSERT_TRUE(created);
    facade_ = *created;
  }
  void TearDown() override {
    facade_.reset();
    EngineTest::TearDown();
  }

  // One forward query, waited for.
  SuggestionsOutcome suggestionsFor(const std::string& query) {
    LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
    facade_->suggestions(query, std::nullopt, std::nullopt, Options(), calls.completion());
    EXPECT_TRUE(pumpUntil([&] { return !calls.outcomes.empty(); })) << query;
    // Pumps on after the first outcome so a second call for the same query would be caught.
    pumpFor(50ms);
    EXPECT_EQ(calls.outcomes.size(), 1u) << query;
    EXPECT_TRUE(calls.allOnMainQueue);
    // With no outcome the failure is already recorded; a cancelled error lets the caller go on.
    return calls.outcomes.empty() ? SuggestionsOutcome(lumora::common::makeUnexpected(
                                        Error(SearchError::SearchRequestCancelled{})))
                                  : calls.outcomes.front();
  }

  // Counts received requests whose path begins with the prefix, to tell which retrieves were made.
  size_t requestsTo(const std::string& prefix) {
    size_t count = 0;
    for (const auto& request : service_.server().received())
      count += request.path.starts_with(prefix) ? 1 : 0;
    return count;
  }

  // Each entry pairs a path with a status and body; the reverse paths begin with the longitude, so
  // {52.5, 13.4} goes to reverse/13.4 and {95, 200} to reverse/200.
  FakeService service_{{{"/search/v1/suggest/fail", 500, "{}"},
                        {"/search/v1/suggest/cats", 200, kCategoriesOnly},
                        {"/search/v1/suggest/broken", 200, kBrokenOnly},
                        {"/search/v1/suggest/", 200, kAnswer},
                        {"/search/v1/retrieve/poi.101", 200, kCafeRetrieved},
                        {"/search/v1/retrieve/poi.202", 200, readFixture("omni_retrieve.json")},
                        {"/search/v1/retrieve/poi.303", 500, "{}"},
                        {"/search/v1/reverse/13.4", 200, kReverse},
                        {"/search/v1/reverse/200", 200, kReverseOffTheMap}}};
  std::shared_ptr<Facade> facade_;
};

TEST_F(PlaceAutocompleteTest, TypingAnswersEveryCallOnceInTheAnswersOrder) {
  LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
  const Coordinate berlin{52.5, 13.4};
  // Three queries are fired back to back into one recorder, so the outcomes can be checked in the
  // order of the calls.
  for (const char* query : {"c", "ca", "caf"})
    facade_->suggestions(query, std::nullopt, berlin, Options(), calls.completion());
  EXPECT_TRUE(calls.outcomes.empty());  // never inside the call
  ASSERT_TRUE(pumpUntil([&] { return calls.outcomes.size() == 3; }));
  pumpFor(200ms);
  ASSERT_EQ(calls.outcomes.size(), 3u);
  EXPECT_TRUE(calls.allOnMainQueue);

  // The newer queries superseded the older ones; each still got its answer.
  const auto cancelled = searchError(SearchError::SearchRequestCancelled{});
  // The two older queries were superseded and each completed with the cancelled error.
  EXPECT_EQ(describe(calls.outcomes[0]), cancelled);
  EXPECT_EQ(describe(calls.outcomes[1]), cancelled);
  // Categories are left out, the failed retrieve and the invalid point are
  // dropped, and the retrieved place keeps its place in the answer.
  const auto& last = calls.outcomes[2];
  ASSERT_EQ(describe(last), "Louvre;Cafe Blue;");
  const auto& cafe = (*last)[1];
  // The suggestion's [13.4, 52.5] is longitude first, so it reads as {52.5, 13.4}, the same point
  // as berlin.
  EXPECT_EQ(cafe.coordinate(), berlin);
  EXPECT_EQ(cafe.description(), "Main St 1");
  EXPECT_EQ(cafe.distance(), 120.5);
  // An eta of 3 minutes becomes 180 seconds.
  EXPECT_EQ(cafe.estimatedTime(), lumora::host::DurationMeasurement::seconds(180));
  EXPECT_TRUE(cafe.placeType().isPOI());
  EXPECT_EQ(cafe.categories(), std::vector<std::string>{"cafe"});
  ASSERT_EQ(cafe.routablePoints().size(), 1u);
  EXPECT_EQ(cafe.routablePoints()[0].name, "door");
  // Louvre had no point of its own, so this one comes from its retrieve answer.
  EXPECT_EQ((*last)[0].coordinate(), (Coordinate{48.85, 2.35}));
  EXPECT_EQ(requestsTo("/search/v1/retrieve/poi.101"), 0u);  // has a center: not retrieved
  EXPECT_EQ(requestsTo("/search/v1/retrieve/poi.202"), 1u);

  // The request asks for ten places of every type, proximity and origin
  // alike, and never the application's records.
  const auto requests = service_.server().received();
  // Searches from the end so the latest request for "caf" is the one checked.
  const auto suggest = std::find_if(requests.rbegin(), requests.rend(), [](const auto& request) {
    return request.path == "/search/v1/suggest/caf";
  });
  ASSERT_NE(suggest, requests.rend());
  EXPECT_EQ(suggest->query.find("limit")->second, "10");
  EXPECT_EQ(suggest->query.find("types")->second,
            "poi,country,region,postcode,district,place,locality,neighborhood,street,address,"
            "place,region,locality,neighborhood");
  // The same point is sent as proximity and as origin.
  EXPECT_EQ(suggest->query.find("proximity")->second, suggest->query.find("origin")->second);
}

TEST_F(PlaceAutocompleteTest, SelectingRetrievesOnlyWhatIsLinkedToACoreResult) {
  const auto listed = suggestionsFor("cafe");
  ASSERT_EQ(describe(listed), "Louvre;Cafe Blue;");
  LumoraSearch::test::CompletionRecorder<ResultOutcome> calls(mainQueue_);

  // Louvre was retrieved already: its result comes before select returns.
  const auto retrievesBefore = requestsTo("/search/v1/retrieve/");
  // Louvre was retrieved while listing, so its outcome is recorded inside select, with no pumping
  // and no new retrieve.
  facade_->select((*listed)[0], calls.completion());
  ASSERT_EQ(calls.outcomes.size(), 1u);
  ASSERT_TRUE(calls.outcomes[0]);
  EXPECT_EQ(calls.outcomes[0]->name, "Louvre");
  EXPECT_EQ(calls.outcomes[0]->phone, "+33 1");
  ASSERT_TRUE(calls.outcomes[0]->address);
  EXPECT_EQ(calls.outcomes[0]->address->place, "Paris");
  EXPECT_EQ(requestsTo("/search/v1/retrieve/"), retrievesBefore);

  // Cafe Blue is retrieved, and the result is the retrieved place's.
  facade_->select((*listed)[1], calls.completion());
  ASSERT_TRUE(pumpUntil([&] { return calls.outcomes.size() == 2; }));
  pumpFor(50ms);
  ASSERT_EQ(calls.outcomes.size(), 2u);
  const auto& cafe = calls.outcomes[1];
  ASSERT_TRUE(cafe) << describe(cafe.error());
  EXPECT_EQ(cafe->name, "Cafe Blue retrieved");
  // The retrieved [13.45, 52.55], latitude first, in place of the suggestion's point.
  EXPECT_EQ(cafe->coordinate, (Coordinate{52.55, 13.45}));
  EXPECT_EQ(cafe->phone, "+1 555 0100");
  ASSERT_EQ(cafe->routablePoints.size(), 1u);
  EXPECT_EQ(cafe->routablePoints[0].name, "gate");
  ASSERT_TRUE(cafe->address);
  // The place comes from the retrieved context's place layer.
  EXPECT_EQ(cafe->address->place, "Springfield");
  EXPECT_EQ(requestsTo("/search/v1/retrieve/poi.101"), 1u);
}

TEST_F(PlaceAutocompleteTest, ForwardFailuresAndBadInputCompleteOnce) {
  const struct {
    std::string query;
    std::string expected;
  } cases[] = {
      {"fail", searchError(SearchError::Generic{500, "", ""})},
      // No item gave a suggestion: the retrieve's error.
      {"broken", searchError(SearchError::Generic{500, "", ""})},
      {"cats", ""},
      {"", ""},  // nothing to ask the service
  };
  // Each case goes through suggestionsFor, which checks that the query completes exactly once on
  // the main queue.
  for (const auto& c : cases)
    EXPECT_EQ(describe(suggestionsFor(c.query)), c.expected) << c.query;
  // No retrieve is made for a category suggestion.
  EXPECT_EQ(requestsTo("/search/v1/retrieve/cat"), 0u);

  // Only failure is checked, not which error.
  const auto huge = suggestionsFor(std::string(200000, 'a'));
  EXPECT_FALSE(huge);
}

TEST_F(PlaceAutocompleteTest, ReverseGivesEveryPlaceOrFailsOnAnInvalidOne) {
  const struct {
    Coordinate point;
    std::string expected;
  } cases[] = {
      {{52.5, 13.4}, "Cafe Blue;Main St 1;"},
      {{95, 200}, "invalidCoordinates"},
      {{NAN, NAN}, searchError(SearchError::Generic{404, "", ""})},
  };
  for (const auto& c : cases) {
    LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
    facade_->suggestions(c.point, Options(), calls.completion());
    // The reverse query never completes inside the call.
    EXPECT_TRUE(calls.outcomes.empty());
    ASSERT_TRUE(pumpUntil([&] { return !calls.outcomes.empty(); }));
    pumpFor(50ms);
    ASSERT_EQ(calls.outcomes.size(), 1u);
    EXPECT_TRUE(calls.allOnMainQueue);
    EXPECT_EQ(describe(calls.outcomes[0]), c.expected) << c.point.latitude;
  }
}

TEST_F(PlaceAutocompleteTest, ATokenIsNeededAndAReleasedFacadeAnswersNothing) {
  takeLines();
  // The configuration is empty, so create without a token fails and logs the message once.
  const auto missing = Facade::create();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "No access token was found. Please, provide it in init(accessToken:) or in "
            "Info.plist at 'LRAAccessToken' key");
  EXPECT_EQ(takeLines(), std::vector<std::string>{"error:default >>> " + missing.error().message});
  EXPECT_TRUE(Facade::create(""));  // an empty token is used as it is

  LumoraSearch::test::CompletionRecorder<SuggestionsOutcome> calls(mainQueue_);
  // Unlike the discover facade, this one never completes a query once released, even after 500
  // milliseconds of pumping.
  facade_->suggestions("cafe", std::nullopt, std::nullopt, Options(), calls.completion());
  facade_.reset();
  pumpFor(500ms);
  EXPECT_TRUE(calls.outcomes.empty());
}

}  // namespace
}  // namespace LumoraSearch::PlaceAutocomplete
