#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/results/search_response_builder.hpp"
#include "core/user_records/user_records_search.hpp"
#include "tests/core/user_records/layers_fixture.hpp"
#include "tests/support/user_record_builder.hpp"

namespace lumora::search {
namespace {

// As the user-record search makes them.
FinalResult userResult(std::string id, std::string name, int32_t priority,
                       std::optional<Point> center = std::nullopt, std::string layer = "l") {
  FinalResult result;
  result.id = std::move(id);
  result.types = {ResultType::UserRecord};
  result.center = center;
  result.layer = std::move(layer);
  result.userRecordPriority = priority;
  result.setName(std::move(name));
  return result;
}

ResultsSet answer(std::vector<FinalResult> results, std::string uuid = "uuid-1") {
  return {std::move(results), std::move(uuid)};
}

std::vector<std::string> idsOf(const SearchResponse& response) {
  std::vector<std::string> ids;
  for (const auto& result : response.results.value())
    ids.push_back(result.id);
  return ids;
}

RequestOptions requestFrom(std::optional<Point> origin) {
  RequestOptions request;
  request.query = "q";
  request.options.origin = origin;
  return request;
}

SearchResult convert(FinalResult parsed, std::optional<Point> origin = std::nullopt) {
  auto response =
      SearchResponseBuilder(requestFrom(origin), answer({std::move(parsed)}), {}).build();
  return response.results.value().at(0);
}

// --- conversion ---------------------------------------------------------------

TEST(ResponseBuilder, ErrorAnswerDropsUserRecordResults) {
  const Error error = HttpError{500, "boom"};
  auto response = SearchResponseBuilder(requestFrom(kSpot), makeError(error),
                                        answer({userResult("u", "Home", 100)}))
                      .build();
  ASSERT_FALSE(response.results.hasValue());
  EXPECT_EQ(response.results.error(), error);
  EXPECT_EQ(response.request, requestFrom(kSpot));
  EXPECT_TRUE(response.responseUUID.empty());
}

TEST(ResponseBuilder, UserRecordResultsComeFirst) {
  auto response = SearchResponseBuilder(
                      requestFrom({}), answer({serverResult("s0", "A"), serverResult("s1", "B")}),
                      answer({userResult("u1", "Home", 100), userResult("u2", "Work", 100)}, ""))
                      .build();
  EXPECT_EQ(idsOf(response), (std::vector<std::string>{"u1", "u2", "s0", "s1"}));
  EXPECT_EQ(response.responseUUID, "uuid-1");
}

TEST(ResponseBuilder, DefaultLanguageSwapsWithTheFirstOnly) {
  FinalResult parsed;
  parsed.id = "x";
  parsed.languages = {"en", "def", "fr"};
  parsed.names = {"A", "B", "C"};
  parsed.address.streets = {"Sa", "Sb", "Sc"};
  const SearchResult result = convert(parsed);
  EXPECT_EQ(result.languages, (std::vector<std::string>{"def", "en", "fr"}));
  EXPECT_EQ(result.names, (std::vector<std::string>{"B", "A", "C"}));
  ASSERT_TRUE(result.addresses);
  EXPECT_EQ((*result.addresses)[0].street, "Sb");
  EXPECT_EQ((*result.addresses)[2].street, "Sc");

  FinalResult noLanguages;
  noLanguages.id = "y";
  EXPECT_TRUE(convert(noLanguages).names.empty());
  EXPECT_FALSE(convert(noLanguages).addresses);
}

TEST(ResponseBuilder, EmptyTextsAndListsStayAbsent) {
  FinalResult parsed = serverResult("x", "A");
  parsed.address.streets.clear();
  SearchResult result = convert(parsed);
  EXPECT_FALSE(result.icon);
  EXPECT_FALSE(result.categories);
  EXPECT_FALSE(result.descrAddress);
  EXPECT_FALSE(result.matchingName);
  EXPECT_FALSE(result.fullAddress);
  EXPECT_FALSE(result.routablePoints);
  EXPECT_FALSE(result.layer);
  EXPECT_FALSE(result.addresses);

  parsed.icon = "cafe";
  parsed.categories = {"food"};
  parsed.descrAddress = "Main St";
  parsed.address.houseNumber = "1";
  result = convert(parsed);
  EXPECT_EQ(result.icon, "cafe");
  EXPECT_EQ(result.categories, std::vector<std::string>{"food"});
  EXPECT_EQ(result.descrAddress, "Main St");
  ASSERT_TRUE(result.addresses);
  EXPECT_EQ(result.addresses->at(0).houseNumber, "1");
}

// A point north of `from` whose flat squared distance is about `squareKm`.
Point squareKmNorth(const Point& from, double squareKm) {
  const PreciseNearbyDistance nearby(from.y);
  return {from.x, from.y + std::sqrt(squareKm) / nearby.kmPerDegreeLatitude()};
}

TEST(ResponseBuilder, DistanceFromTheOrigin) {
  // Exactly 40000 square kilometres from the origin (0, 0).
  const Point at200{0, 1.8087389541007646};
  ASSERT_EQ(PreciseNearbyDistance(0).squareDistanceKm(at200, Point{0, 0}), 40000.0);
  const Point at300 = squareKmNorth(kSpot, 90000.0);
  struct Case {
    std::string what;
    std::optional<Point> center;
    std::optional<double> given;
    std::optional<Point> origin;
    std::optional<double> expected;
  };
  const std::vector<Case> cases = {
      {"100 km", squareKmNorth(kSpot, 10000.0), {}, kSpot, 100000.0},
      {"200 km is still flat", at200, {}, Point{0, 0}, 200000.0},
      {"300 km on the great circle", at300, {}, kSpot, distanceOnEarth(at300, kSpot)},
      {"the answer's distance wins", at300, 12.5, kSpot, 12.5},
      {"no origin", at300, {}, {}, {}},
      {"no centre", {}, {}, kSpot, {}},
  };
  for (const auto& c : cases) {
    FinalResult parsed = serverResult("x", "A", c.center);
    parsed.distance = c.given;
    const auto distance = convert(parsed, c.origin).distance;
    ASSERT_EQ(distance.has_value(), c.expected.has_value()) << c.what;
    if (c.expected) {
      EXPECT_NEAR(*distance, *c.expected, 1e-6) << c.what;
    }
  }
  // The two rules differ at that range, so the cases above tell them apart.
  EXPECT_GT(std::abs(distanceOnEarth(at300, kSpot) - 300000.0), 100.0);
  EXPECT_GT(std::abs(distanceOnEarth(at200, Point{0, 0}) - 200000.0), 100.0);
}

TEST(ResponseBuilder, ProximityIsNotAnOrigin) {
  RequestOptions request;
  request.options.proximity = kSpot;
  auto response =
      SearchResponseBuilder(request, answer({serverResult("x", "A", Point{0, 0})}), {}).build();
  EXPECT_FALSE(response.results.value().at(0).distance);
}

TEST(ResponseBuilder, UserRecordResultShape) {
  FinalResult user = userResult("u", "Home", 101, kSpot, "favorites");
  auto response = SearchResponseBuilder(requestFrom({}),
                                        answer({serverResult("s0", "A"), serverResult("s1", "B"),
                                                serverResult("s2", "C"), serverResult("s3", "D")}),
                                        answer({user}))
                      .build();
  const auto& results = response.results.value();
  const SearchResult& converted = results.at(0);
  EXPECT_FALSE(converted.serverIndex);
  EXPECT_EQ(converted.userRecordID, "u");
  EXPECT_EQ(converted.layer, "favorites");
  EXPECT_EQ(converted.userRecordPriority, 101);
  EXPECT_EQ(converted.languages, std::vector<std::string>{"def"});
  EXPECT_EQ(converted.names, std::vector<std::string>{"Home"});
  ASSERT_TRUE(converted.addresses);
  ASSERT_EQ(converted.addresses->size(), 1u);
  EXPECT_EQ(converted.addresses->at(0).street, "");
  EXPECT_EQ(results.at(4).serverIndex, 3u);
}

// --- Geocoding names ----------------------------------------------------------

TEST(ResponseBuilder, HouseNumberJoinsAddressNames) {
  struct Case {
    std::vector<ResultType> types;
    std::string fullAddress;
    bool withAddress;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{ResultType::Address}, "12 Main St, Springfield", true, "12 Main St"},
      {{ResultType::Address}, "Main St 12, Springfield", true, "Main St 12"},
      {{ResultType::Address}, "", true, "12 Main St"},
      {{ResultType::Address, ResultType::Poi}, "", true, "Main St"},
      {{ResultType::Street}, "", true, "Main St"},
      {{ResultType::Address}, "", false, "Main St"},
  };
  for (const auto& c : cases) {
    FinalResult parsed = serverResult("x", "Main St");
    parsed.types = c.types;
    parsed.address.fullAddress = c.fullAddress;
    if (c.withAddress) {
      parsed.address.houseNumber = "12";
    } else {
      parsed.address.streets.clear();
    }
    SearchResponseBuilder builder(requestFrom({}), answer({parsed}), {});
    builder.patchGeocodingV5Results();
    EXPECT_EQ(builder.build().results.value().at(0).names.at(0), c.expected) << c.fullAddress;
  }
}

// --- matching ---------------------------------------------------------------

struct Matching : LayersFixture {
  SearchResponse respond(std::vector<FinalResult> server, std::vector<FinalResult> user = {}) {
    SearchResponseBuilder builder(requestFrom({}), answer(std::move(server)),
                                  answer(std::move(user), ""));
    builder.matchWithUserRecords(matcher.finder());
    return builder.build();
  }
};

TEST_F(Matching, TheLaterOfTwoMatchesWinsAndTakesTheRecordsName) {
  layer("history", 100, {userRecord("r", "Home", kSpot)});
  auto response = respond({serverResult("s0", "Kiosk", kSpot), serverResult("s1", "Shop", kSpot),
                           serverResult("s2", "Elsewhere", Point{0, 0})});
  const auto& results = response.results.value();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].id, "s1");
  EXPECT_EQ(results[0].names.at(0), "Home");
  EXPECT_EQ(results[0].types, std::vector<ResultType>{ResultType::UserRecord});
  EXPECT_EQ(results[0].userRecordID, "r");
  EXPECT_EQ(results[0].layer, "history");
  EXPECT_EQ(results[0].userRecordPriority, 100);
  EXPECT_EQ(results[0].serverIndex, 1u);
  EXPECT_EQ(results[0].center, kSpot);
  EXPECT_EQ(results[1].id, "s2");
}

TEST_F(Matching, UnnamedRecordKeepsTheFirstMatchUnlessALaterOneIsNamedAlike) {
  layer("l", 1, {userRecord("r", "", kSpot)});
  EXPECT_EQ(idsOf(respond({serverResult("s0", "A", kSpot), serverResult("s1", "B", kSpot)})),
            std::vector<std::string>{"s0"});
  EXPECT_EQ(idsOf(respond({serverResult("s0", "A", kSpot), serverResult("s1", "", kSpot)})),
            std::vector<std::string>{"s1"});
}

TEST_F(Matching, ServerMatchTakesThePlaceOfTheRecordsOwnResult) {
  layer("favorites", 101,
        {userRecord("r", "Cafe Central", kSpot), userRecord("q", "Cafe Luna", Point{1, 1})});
  RequestOptions request;
  const ResultsSet found = searchUserRecords(matcher, {}, "cafe", request);
  ASSERT_EQ(found.results.size(), 2u);
  auto response = respond({serverResult("s0", "Central Coffee", kSpot)}, found.results);
  EXPECT_EQ(idsOf(response), (std::vector<std::string>{"q", "s0"}));
  EXPECT_EQ(response.results.value().at(1).names.at(0), "Cafe Central");
}

TEST_F(Matching, PriorityOrderAndNearDuplicates) {
  const Point aside{kSpot.x + 0.00001, kSpot.y};
  auto response =
      respond({}, {userResult("a", "Home", 100, kSpot), userResult("b", "Home", 101, kSpot),
                   userResult("c", "Home", 100, kSpot), userResult("d", "Home", 100, aside),
                   userResult("e", "Work", 100, kSpot), userResult("f", "Home", 100),
                   userResult("g", "Home", 99)});
  EXPECT_EQ(idsOf(response), (std::vector<std::string>{"b", "d", "e", "f"}));
}

TEST_F(Matching, LayerWithAnEmptyName) {
  layer("", 5, {userRecord("r", "Home", kSpot), userRecord("q", "Work", Point{1, 1})});
  auto response =
      respond({serverResult("s0", "Home", kSpot)}, {userResult("q", "Work", 5, Point{1, 1}, "")});
  const auto& results = response.results.value();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].layer);
  EXPECT_EQ(results[1].id, "s0");
  EXPECT_EQ(results[1].layer, "");
}

TEST_F(Matching, ErrorAnswersAreLeftAlone) {
  layer("l", 1, {userRecord("r", "Home", kSpot)});
  SearchResponseBuilder builder(requestFrom({}), makeError(ConnectionError{"offline"}),
                                answer({userResult("r", "Home", 1, kSpot)}));
  builder.patchGeocodingV5Results();
  builder.matchWithUserRecords(matcher.finder());
  EXPECT_FALSE(builder.build().results.hasValue());
}

}  // namespace
}  // namespace lumora::search
