/*
 * Checks how LookoutParser turns suggest and retrieve answers into FinalResult values. Two fixture
 * tests compare a whole parsed answer field by field through expectSameResult. The table test
 * builds single suggestions with lookoutSuggestion and checks one aspect per case. Together they
 * pin down how repeated members, members of the wrong JSON kind and missing coordinates are
 * handled, and that features read fewer members than suggestions.
 */
#include "lumora/core/results/lookout_parser.hpp"

#include <gtest/gtest.h>

#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

using Entry = FinalResult::Address::ContextEntry;

// Puts the members after a fixed "name": "n" member, so members must be non-empty and must not
// start with a comma; the name keeps the suggestion from being dropped as nameless. When nothing
// parsed, the size expectation has already failed, and returning an empty FinalResult lets the
// check lambdas run without indexing an empty vector.
FinalResult lookoutSuggestion(std::string_view members) {
  ParsedResults parsed;
  const std::string text = R"({"suggestions": [{"name": "n", )" + std::string(members) + "}]}";
  EXPECT_TRUE(LookoutParser::parseSuggest(text, parsed)) << text;
  EXPECT_EQ(parsed.results.size(), 1u) << text;
  return parsed.results.empty() ? FinalResult{} : parsed.results.front();
}

FinalResult retrieveAction(std::string id) {
  FinalResult result;
  // The action is built from id before the next line moves id out. Swapping the two lines would
  // give the action path a moved-from string.
  result.action = SuggestAction{"retrieve", id, std::nullopt, std::nullopt, false};
  result.id = std::move(id);
  return result;
}

TEST(LookoutFixtures, SuggestAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(LookoutParser::parseSuggest(readFixture("lookout_suggest.json"), parsed));
  EXPECT_EQ(parsed.responseUUID, "uuid-lookout-suggest");
  ASSERT_EQ(parsed.results.size(), 1u);  // the nameless suggestion is dropped
  FinalResult fifth = retrieveAction("abc.123");
  fifth.names = {"Fifth Avenue"};  // completed from the description line
  fifth.languages = {"en"};
  fifth.types = {ResultType::Poi};
  fifth.icon = "bakery";
  fifth.address.fullAddress = "Fifth, 5 Park Road, New York";  // no full-address patch here
  fifth.descrAddress = "Fifth Avenue, New York";
  fifth.center = Point{-73.9, 40.7};
  fifth.distance = 250;
  fifth.eta = 4.5;
  fifth.address.streets = {"Park Road"};
  fifth.address.houseNumber = "5";
  fifth.address.context = {Entry{"place", {"New York"}}, Entry{"region", {"NY"}}};
  fifth.categories = {"bakery"};
  fifth.externalIDs = {{{"src", "s1"}}};
  fifth.metadata.emplace().phone = "+1 212";
  fifth.routablePoints = {{Point{-73.91, 40.71}, "door"}, {Point{0, 1}, ""}};
  expectSameResult(parsed.results[0], fifth);
}

TEST(LookoutFixtures, RetrieveAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(LookoutParser::parseResult(readFixture("lookout_retrieve.json"), parsed));
  EXPECT_EQ(parsed.responseUUID, "");
  ASSERT_EQ(parsed.results.size(), 1u);
  FinalResult clock;
  clock.id = "feat.9";
  clock.names = {"Big Clock"};
  clock.matchingName = "Big Clock";
  clock.languages = {"en"};
  clock.types = {ResultType::Poi};
  clock.address.fullAddress = "Westminster, London";
  clock.descrAddress = "London";
  clock.accuracy = ResultAccuracy::Point;
  clock.routablePoints = {{Point{-0.121, 51.501}, "default"}};
  clock.address.streets = {""};
  clock.address.context = {Entry{"place", {"London"}}};
  clock.categories = {"landmark"};
  clock.center = Point{-0.12, 51.5};
  expectSameResult(parsed.results[0], clock);
}

TEST(LookoutSuggestion, IdsCoordinatesAndContext) {
  // Each case appends members to the base suggestion, and a captureless lambda checks the result;
  // captureless lambdas convert to the plain function pointer in check.
  const struct {
    const char* members;
    void (*check)(const FinalResult&);
  } cases[] = {
      {R"("lumora_id": "a", "lumora_id": "b")",
       [](const FinalResult& r) {
         // With a repeated lumora_id the last one wins, and the retrieve action follows that id.
         EXPECT_EQ(r.id, "b");
         EXPECT_EQ(r.action, retrieveAction("b").action);
       }},
      {R"("coordinates": {"latitude": 52.5})",
       [](const FinalResult& r) {
         // A missing longitude reads as 0.
         EXPECT_EQ(r.center, (Point{0, 52.5}));
       }},
      {R"("coordinates": {})",
       [](const FinalResult& r) {
         EXPECT_EQ(r.center, (Point{0, 0}));
       }},
      {R"("coordinates": {"longitude": 1, "latitude": 2}, "coordinates": [13.4, 52.5])",
       [](const FinalResult& r) {
         // A later coordinates member that is not an object leaves the earlier object in place.
         EXPECT_EQ(r.center, (Point{1, 2}));
       }},
      {R"("context": {"street": {"name": ""}, "street": {}, "address": {"name": "x"},
                      "region": {"name": "R"}, "place": "skipped"}, "address_number": 5)",
       [](const FinalResult& r) {
         // Only the region survives into context: the place given as a plain string is skipped,
         // and the street entries yield a single empty street. Neither the address entry's name
         // nor the numeric address_number becomes the house number.
         EXPECT_EQ(r.address.streets, (std::vector<std::string>{""}));
         EXPECT_EQ(r.address.houseNumber, "");
         EXPECT_EQ(r.address.context, (std::vector<Entry>{{"region", {"R"}}}));
       }},
      {R"("context": {"address": {"address_number": "7"}}, "context": {"address": {}})",
       [](const FinalResult& r) { EXPECT_EQ(r.address.houseNumber, ""); }},
      {R"("matching_name": "m")", [](const FinalResult& r) { EXPECT_EQ(r.matchingName, ""); }},
      {R"("routable_points": [{"latitude": 1}, 3, {"name": "x", "longitude": "bad"}])",
       [](const FinalResult& r) {
         // Entries that are not objects are dropped; a missing or non-numeric coordinate reads as
         // 0, and a missing name reads as empty.
         EXPECT_EQ(r.routablePoints,
                   (std::vector<RoutablePoint>{{Point{0, 1}, ""}, {Point{0, 0}, "x"}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    c.check(lookoutSuggestion(c.members));
  }
}

TEST(LookoutFeature, AccuracyComesOnlyFromPropertyCoordinates) {
  ParsedResults parsed;
  ASSERT_TRUE(LookoutParser::parseResult(R"({"features": [
    {"properties": {"name": "a", "coordinates": {"accuracy": "rooftop"}, "coordinates": {}}},
    {"properties": {"name": "b", "coordinates": {"accuracy": "parcel"}, "coordinates": 5}},
    {"properties": {"name": "c", "lumora_id": "x", "distance": 4}}
  ]})",
                                         parsed));
  ASSERT_EQ(parsed.results.size(), 3u);
  // The second coordinates object replaced the first one, and the accuracy went with it.
  EXPECT_FALSE(parsed.results[0].accuracy);
  // The number 5 is not an object, so the earlier parcel accuracy stays.
  EXPECT_EQ(parsed.results[1].accuracy, ResultAccuracy::Parcel);
  EXPECT_EQ(parsed.results[2].id, "x");
  // Unlike suggestions, features build no retrieve action from lumora_id and read no distance.
  EXPECT_FALSE(parsed.results[2].action);
  EXPECT_FALSE(parsed.results[2].distance);
}

}  // namespace
}  // namespace lumora::search::parser
