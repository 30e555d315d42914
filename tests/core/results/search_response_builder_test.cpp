/*
 * Checks SearchResponseBuilder, which merges a server ResultsSet, or an error, with user-record
 * results into a SearchResponse of SearchResult values. Tests build FinalResult inputs, then call
 * patchGeocodingV5Results, addUserRecords or matchWithUserRecords as the case needs before build,
 * sometimes passing a limit. The areas covered are field conversion, distance from the request
 * origin, naming of Geocoding address results, turning server results that match stored user
 * records into those records, and ordering by priority with near-duplicates dropped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumora/core/results/search_response_builder.hpp"
#include "lumora/core/user_records/user_records_search.hpp"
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

// The second argument becomes responseUUID; user-record answers pass "", and the response takes
// its UUID from the server answer.
ResultsSet answer(std::vector<FinalResult> results, std::string uuid = "uuid-1") {
  return {std::move(results), std::move(uuid)};
}

std::vector<std::string> idsOf(const SearchResponse& response) {
  std::vector<std::string> ids;
  for (const auto& result : response.results.value())
    ids.push_back(result.id);
  return ids;
}

// Only the query and the origin are set. The origin alone yields distances, as
// ProximityIsNotAnOrigin shows.
RequestOptions requestFrom(std::optional<Point> origin) {
  RequestOptions request;
  request.query = "q";
  request.options.origin = origin;
  return request;
}

// Runs one server result through a builder with no user results and no patch or match step, then
// returns its converted form.
SearchResult convert(FinalResult parsed, std::optional<Point> origin = std::nullopt) {
  auto response =
      SearchResponseBuilder(requestFrom(origin), answer({std::move(parsed)}), {}).build();
  return response.results.value().at(0);
}

// --- conversion ---------------------------------------------------------------

TEST(ResponseBuilder, ErrorAnswerDropsUserRecordResults) {
  // An error answer gives an error response even when user-record results are present. They are
  // dropped, the request is kept and responseUUID stays empty.
  const Error error = HttpError{500, "boom"};
  auto response = SearchResponseBuilder(requestFrom(kSpot), makeError(error),
                                        answer({userResult("u", "Home", 100)}))
                      .build();
  ASSERT_FALSE(response.results.hasValue());
  EXPECT_EQ(response.results.error(), error);
  EXPECT_EQ(response.request, requestFrom(kSpot));
  EXPECT_TRUE(response.responseUUID.empty());
}

// User-record results come before server ones, each group in its given order.
TEST(ResponseBuilder, UserRecordResultsComeFirst) {
  auto response = SearchResponseBuilder(
                      requestFrom({}), answer({serverResult("s0", "A"), serverResult("s1", "B")}),
                      answer({userResult("u1", "Home", 100), userResult("u2", "Work", 100)}, ""))
                      .build();
  EXPECT_EQ(idsOf(response), (std::vector<std::string>{"u1", "u2", "s0", "s1"}));
  EXPECT_EQ(response.responseUUID, "uuid-1");
}

// The "def" language trades places with the first language, and the names and per-language streets
// move with it, while the third entry stays put. A result with no languages converts to no names
// and no addresses.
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

// Empty strings and lists become absent optionals, and each becomes present once it holds
// something. A house number alone, with no streets, is enough for an address entry.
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
  // Steps north by sqrt(squareKm) kilometres, turned into degrees at from's latitude, so 10000
  // gives about 100 km.
  return {from.x, from.y + std::sqrt(squareKm) / nearby.kmPerDegreeLatitude()};
}

// Distances come out in metres. At 100 km and 200 km the flat measure gives the distance, and at
// 300 km the great-circle distance does. A distance already in the answer is used as given, and a
// missing origin or centre gives none.
TEST(ResponseBuilder, DistanceFromTheOrigin) {
  // Exactly 40000 square kilometres from the origin (0, 0).
  const Point at200{0, 1.8087389541007646};
  // Guards the row below: at200 must be exactly 40000 square km so that it sits at 200 km under
  // the flat measure.
  ASSERT_EQ(PreciseNearbyDistance(0).squareDistanceKm(at200, Point{0, 0}), 40000.0);
  // 90000 square km, so 300 km north of kSpot under the flat measure.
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

// Only options.origin gives a distance. With just proximity set, a result with a centre still has
// none.
TEST(ResponseBuilder, ProximityIsNotAnOrigin) {
  RequestOptions request;
  request.options.proximity = kSpot;
  auto response =
      SearchResponseBuilder(request, answer({serverResult("x", "A", Point{0, 0})}), {}).build();
  EXPECT_FALSE(response.results.value().at(0).distance);
}

// A user-record result has no serverIndex and carries its record id, layer and priority, one "def"
// language and one address with an empty street. The server results after it keep their own
// indices, so the fifth entry has serverIndex 3.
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
  // patchGeocodingV5Results adds the house number to the name of an Address-only result, on the
  // side fullAddress shows: "12 Main St, ..." puts it first and "Main St 12, ..." puts it last. An
  // empty fullAddress puts it first. Extra types, Street results, or no house number with no
  // streets leave the name alone.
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
  // Adds the server and user answers, matches against the fixture's records through
  // matcher.finder(), then builds.
  SearchResponse respond(std::vector<FinalResult> server, std::vector<FinalResult> user = {}) {
    SearchResponseBuilder builder(requestFrom({}), answer(std::move(server)),
                                  answer(std::move(user), ""));
    builder.matchWithUserRecords(matcher.finder());
    return builder.build();
  }
};

// s0 and s1 both lie at the record's place. Only the later one, s1, becomes the record, taking its
// name, UserRecord type, id, layer and priority while keeping its own serverIndex and centre. s0
// is dropped, and s2, elsewhere, stays a plain result.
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

// For a record with an empty name the first match at its place wins, unless a later match also has
// an empty name.
TEST_F(Matching, UnnamedRecordKeepsTheFirstMatchUnlessALaterOneIsNamedAlike) {
  layer("l", 1, {userRecord("r", "", kSpot)});
  EXPECT_EQ(idsOf(respond({serverResult("s0", "A", kSpot), serverResult("s1", "B", kSpot)})),
            std::vector<std::string>{"s0"});
  EXPECT_EQ(idsOf(respond({serverResult("s0", "A", kSpot), serverResult("s1", "", kSpot)})),
            std::vector<std::string>{"s1"});
}

// The user-record search finds both records for "cafe". s0 lies at r's place and becomes r, so r's
// own result goes and s0 carries "Cafe Central" after q.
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
  // 1e-5 off kSpot, far more than the millionth that counts as near, so d stays although it is
  // also named Home.
  const Point aside{kSpot.x + 0.00001, kSpot.y};
  auto response =
      respond({}, {userResult("a", "Home", 100, kSpot), userResult("b", "Home", 101, kSpot),
                   userResult("c", "Home", 100, kSpot), userResult("d", "Home", 100, aside),
                   userResult("e", "Work", 100, kSpot), userResult("f", "Home", 100),
                   userResult("g", "Home", 99)});
  // b, at 101, outranks and drops a and c, which share its name and place. f and g have no centre,
  // so they count as alike, and g at 99 falls to f. d and e follow in their given order.
  EXPECT_EQ(idsOf(response), (std::vector<std::string>{"b", "d", "e", "f"}));
}

// The layer named "" stays a present empty string on the matched server result. The given user
// result with layer "" converts to an absent layer.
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

// Patching and matching on an error answer change nothing, and the response stays an error.
TEST_F(Matching, ErrorAnswersAreLeftAlone) {
  layer("l", 1, {userRecord("r", "Home", kSpot)});
  SearchResponseBuilder builder(requestFrom({}), makeError(ConnectionError{"offline"}),
                                answer({userResult("r", "Home", 1, kSpot)}));
  builder.patchGeocodingV5Results();
  builder.matchWithUserRecords(matcher.finder());
  EXPECT_FALSE(builder.build().results.hasValue());
}

// --- ordering and near-duplicates over every kind of entry --------------------

// A user record of a case: found by the user-record search (in list `list`,
// or not at all when -1), and matchable by server results.
struct CaseRecord {
  std::string id;
  std::string name;
  std::optional<Point> center;
  int32_t priority = 100;
  int list = 0;
};

// A server result and the id of the record it stands for, or "".
struct CaseServer {
  FinalResult result;
  std::string standsFor;
};

// Each row gives user results in full, records found in up to two lists (added as found or made
// ahead with prepareUserRecords), and server results that stand for records. It then checks the
// ids build returns.
TEST(ResponseBuilder, OrdersByPriorityAndDropsNearDuplicatesOverEveryKindOfEntry) {
  const Point near{kSpot.x + 6e-7, kSpot.y};      // within a millionth of kSpot
  const Point nearer{kSpot.x + 1.2e-6, kSpot.y};  // within one of `near`, not of kSpot
  const Point far{1, 1};
  struct Case {
    std::string what;
    std::vector<FinalResult> given;  // user-record results given in full
    std::vector<CaseRecord> records;
    std::vector<CaseServer> server;
    bool madeAhead = false;  // each list's results made ahead for `aheadLimit`
    std::optional<uint32_t> aheadLimit;
    std::optional<uint32_t> limit;
    std::vector<std::string> expected;
  };
  // Near-duplicates are same-named entries within a millionth; of two, the higher priority stays,
  // or the earlier at equal priority. In the chain row b falls to a, but c, near only to b, stays,
  // so entries are checked against kept ones. A server match takes its record's name and priority
  // but is compared at its own centre, so s0, at far as Home, survives beside r1. With limit 3, b,
  // a and d fill the answer and the server results fall off.
  const std::vector<Case> cases = {
      {"equal priorities keep their order, given results before found ones",
       {userResult("u1", "Work", 100, far), userResult("u2", "Gym", 101)},
       {{"r1", "Home", kSpot, 100}, {"r2", "Park", far, 101}, {"r3", "Shop", kSpot, 100, 1}},
       {},
       false,
       {},
       {},
       {"u2", "r2", "u1", "r1", "r3"}},
      {"a chain keeps its first and its third: the second is dropped",
       {},
       {{"a", "Home", kSpot}, {"b", "Home", near}, {"c", "Home", nearer}},
       {},
       false,
       {},
       {},
       {"a", "c"}},
      {"alike only under the same name",
       {},
       {{"a", "Home", kSpot}, {"b", "home", kSpot}, {"c", "Home", far}},
       {},
       false,
       {},
       {},
       {"a", "b", "c"}},
      {"no centre counts as 0,0",
       {},
       {{"a", "Home", std::nullopt}, {"b", "Home", Point{0, 0}}, {"c", "Home", Point{0, 1e-5}}},
       {},
       false,
       {},
       {},
       {"a", "c"}},
      {"the higher priority of two alike stays, whatever its kind",
       {userResult("u", "Home", 100, kSpot)},
       {{"r", "Home", near, 101}},
       {},
       false,
       {},
       {},
       {"r"}},
      {"a given result drops a found record alike at equal priority",
       {userResult("u", "Home", 100, kSpot)},
       {{"r", "Home", near, 100}},
       {},
       false,
       {},
       {},
       {"u"}},
      {"a server match is compared at its own centre under the record's name",
       {},
       {{"r1", "Home", kSpot}, {"r2", "Home", kSpot}, {"r3", "Work", far}},
       {{serverResult("s0", "Shop", far), "r2"}, {serverResult("s1", "Home", kSpot), "r3"}},
       false,
       {},
       {},
       {"r1", "s0", "s1"}},
      {"a match for a record not found joins at its priority; the rest follow",
       {},
       {{"r", "Home", kSpot, 100}, {"q", "Work", far, 200, -1}},
       {{serverResult("s0", "A", far), ""}, {serverResult("s1", "B", far), "q"}},
       false,
       {},
       {},
       {"s1", "r", "s0"}},
      {"two lists are ordered as one",
       {},
       {{"a", "Home", kSpot, 100, 0}, {"b", "Work", far, 101, 1}, {"c", "Home", near, 102, 1}},
       {{serverResult("s0", "A"), ""}},
       false,
       {},
       {},
       {"c", "b", "s0"}},
      {"made ahead for the limit",
       {},
       {{"a", "Home", kSpot, 100},
        {"b", "Work", far, 101},
        {"c", "Home", near, 100},
        {"d", "Park", far, 100}},
       {{serverResult("s0", "A"), ""}, {serverResult("s1", "B"), ""}},
       true,
       3,
       3,
       {"b", "a", "d"}},
      {"made ahead for the limit, with room for the server's",
       {},
       {{"a", "Home", kSpot, 100}, {"b", "Work", far, 101}, {"c", "Home", near, 100}},
       {{serverResult("s0", "A"), ""}, {serverResult("s1", "B"), ""}},
       true,
       4,
       4,
       {"b", "a", "s0", "s1"}},
      {"made ahead for another limit",
       {},
       {{"a", "Home", kSpot, 100},
        {"b", "Work", far, 101},
        {"c", "Home", near, 100},
        {"d", "Park", far, 100}},
       {{serverResult("s0", "A"), ""}},
       true,
       1,
       std::nullopt,
       {"b", "a", "d", "s0"}},
      {"made ahead, and a server result stands for one of them",
       {},
       {{"a", "Home", kSpot, 100}, {"b", "Work", far, 101}, {"c", "Home", near, 100}},
       {{serverResult("s0", "A", Point{2, 2}), "c"}},
       true,
       std::nullopt,
       std::nullopt,
       {"b", "a", "s0"}},
      {"made ahead in two lists",
       {},
       {{"a", "Home", kSpot, 100, 0}, {"b", "Home", near, 101, 1}},
       {},
       true,
       std::nullopt,
       std::nullopt,
       {"b"}},
  };
  for (const auto& c : cases) {
    // Records keep their places while the builder points at them.
    std::vector<UserRecord> records;
    // Reserving first means push_back never reallocates, so the &records[i] pointers from matchOf
    // stay valid.
    records.reserve(c.records.size());
    for (const auto& record : c.records)
      records.push_back(userRecord(record.id, record.name, record.center));
    // Every match uses layer "l" and the row's priority for that record.
    const auto matchOf = [&](size_t i) {
      return UserRecordMatch{&records[i], "l", c.records[i].priority};
    };
    std::vector<FinalResult> server;
    std::map<std::string, size_t> standsFor;
    for (const auto& entry : c.server) {
      server.push_back(entry.result);
      // Maps a server result's id to its record's index. No record id is "", so results standing
      // for nothing get no entry.
      for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].id == entry.standsFor) standsFor[entry.result.id] = i;
      }
    }

    // kSpot is the origin here and in prepareUserRecords, so results made ahead are for the same
    // origin as the build.
    SearchResponseBuilder builder(requestFrom(kSpot), answer(server), answer(c.given, ""));
    // Lists 0 and 1 go in through separate addUserRecords calls. Records in list -1 are never
    // added but can still be matched.
    for (int list = 0; list < 2; ++list) {
      std::vector<UserRecordMatch> found;
      for (size_t i = 0; i < records.size(); ++i) {
        if (c.records[i].list == list) found.push_back(matchOf(i));
      }
      if (found.empty()) continue;
      if (c.madeAhead) {
        builder.addUserRecords(
            SearchResponseBuilder::prepareUserRecords(requestFrom(kSpot), found, c.aheadLimit));
      } else {
        builder.addUserRecords(std::move(found));
      }
    }
    // Looks the result up by id, and an unmatched result gets a default UserRecordMatch.
    builder.matchWithUserRecords([&](const SearchResult& result) {
      auto entry = standsFor.find(result.id);
      return entry == standsFor.end() ? UserRecordMatch{} : matchOf(entry->second);
    });
    EXPECT_EQ(idsOf(builder.build(c.limit)), c.expected) << c.what;
  }
}

// Results made ahead carry distances from the origin they were made for.
TEST(ResponseBuilder, ResultsMadeAheadForAnotherOriginAreMadeAgain) {
  const UserRecord record = userRecord("r", "Home", kSpot);
  const std::vector<UserRecordMatch> found = {{&record, "l", 100}};
  // 0.01 degrees north of kSpot, so the expected distance is about a kilometre.
  const Point elsewhere{kSpot.x, kSpot.y + 0.01};
  // Both builders are for elsewhere. Whether the record was made ahead from kSpot or from
  // elsewhere, its distance must be the one from elsewhere, within 5 m.
  for (const auto& aheadFrom : {std::optional<Point>{kSpot}, std::optional<Point>{elsewhere}}) {
    SearchResponseBuilder builder(requestFrom(elsewhere), answer({}));
    builder.addUserRecords(
        SearchResponseBuilder::prepareUserRecords(requestFrom(aheadFrom), found, std::nullopt));
    // Matches nothing, so the answer holds only the added record.
    builder.matchWithUserRecords([](const SearchResult&) { return UserRecordMatch{}; });
    const auto distance = builder.build().results.value().at(0).distance;
    ASSERT_TRUE(distance);
    EXPECT_NEAR(*distance, distanceOnEarth(elsewhere, kSpot), 5.0);
  }
}

}  // namespace
}  // namespace lumora::search
