/*
 * Checks AutofillParser against a suggest fixture, a retrieve fixture and a table of single
 * suggestions. mainStreet builds the fields that both fixtures yield; each fixture test adds what
 * only its answer carries and compares the two with expectSameResult. The table wraps member text
 * into one suggestion that has a feature_name, then checks how duplicate, null, mistyped or
 * ignored members end up in the FinalResult.
 */
#include "lumora/core/results/autofill_parser.hpp"

#include <gtest/gtest.h>

#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

using Entry = FinalResult::Address::ContextEntry;

// With a single language, names and streets hold one entry each; the name keeps the house number,
// which also sits in houseNumber.
FinalResult mainStreet() {
  FinalResult result;
  result.id = "af.1";
  result.names = {"Main Street 5"};
  result.languages = {"def"};
  result.types = {ResultType::Address};
  result.address.houseNumber = "5";
  result.address.streets = {"Main Street"};  // the name without its house number
  result.address.fullAddress = "Main Street 5, P Berlin";
  result.accuracy = ResultAccuracy::Rooftop;
  result.action = SuggestAction{"retrieve", "retrieve-af.1", std::nullopt, std::nullopt, false};
  return result;
}

TEST(AutofillFixtures, SuggestAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(AutofillParser::parseSuggest(readFixture("autofill_suggest.json"), parsed));
  EXPECT_EQ(parsed.responseUUID, "uuid-autofill");
  ASSERT_EQ(parsed.results.size(), 1u);  // two languages and one name: dropped
  FinalResult expected = mainStreet();
  // The suggest context lists postcode, place, then a region with an empty name; the retrieve
  // expectation has no region entry.
  expected.address.context = {Entry{"postcode", {"P"}}, Entry{"place", {"Berlin"}},
                              Entry{"region", {""}}};
  expected.descrAddress = "P Berlin";
  expected.matchingName = "Main Street 5";
  expected.externalIDs = {{{"osm", "n1"}}};
  expected.metadata.emplace().phone = "+49";
  expectSameResult(parsed.results[0], expected);
}

TEST(AutofillFixtures, RetrieveAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(AutofillParser::parseResult(readFixture("autofill_retrieve.json"), parsed));
  ASSERT_EQ(parsed.results.size(), 1u);
  FinalResult expected = mainStreet();
  expected.address.context = {Entry{"postcode", {"P"}}, Entry{"place", {"Berlin"}}};
  // Only the retrieve answer yields a center; the suggest expectation leaves it unset.
  expected.center = Point{2.35, 48.85};
  expectSameResult(parsed.results[0], expected);
}

// Across the table, an empty or null action gives no action, a later empty action does not erase
// an earlier one, and a later unknown accuracy clears an earlier known one.
TEST(AutofillSuggestion, FlatMembers) {
  const struct {
    const char* members;
    void (*check)(const FinalResult&);
  } cases[] = {
      {R"("action": {"id": "X"})",
       [](const FinalResult& r) {
         // A string id becomes the action's path, with "retrieve" as its first field.
         EXPECT_EQ(r.action, (SuggestAction{"retrieve", "X", std::nullopt, std::nullopt, false}));
       }},
      {R"("action": {"id": 5})",
       [](const FinalResult& r) {
         // A non-string id still yields an action, with an empty path, instead of no action.
         EXPECT_EQ(r.action, (SuggestAction{"retrieve", "", std::nullopt, std::nullopt, false}));
       }},
      {R"("action": {})", [](const FinalResult& r) { EXPECT_FALSE(r.action); }},
      {R"("action": null)", [](const FinalResult& r) { EXPECT_FALSE(r.action); }},
      {R"("action": {"id": "A"}, "action": {})",
       [](const FinalResult& r) { EXPECT_EQ(r.action->path, "A"); }},
      {R"("postcode": null, "locality": "L", "neighborhood": "N", "district": "D")",
       [](const FinalResult& r) {
         // A null postcode gives an entry with an empty name, and the locality is kept;
         // neighborhood and district add no context entries here.
         EXPECT_EQ(r.address.context,
                   (std::vector<Entry>{{"postcode", {""}}, {"locality", {"L"}}}));
       }},
      {R"("street": "", "coordinates": [1, 2], "distance": 3, "category": ["c"])",
       [](const FinalResult& r) {
         // An empty street still becomes one empty street. coordinates, distance and category are
         // not read from a suggestion.
         EXPECT_EQ(r.address.streets, (std::vector<std::string>{""}));
         EXPECT_FALSE(r.center);
         EXPECT_FALSE(r.distance);
         EXPECT_TRUE(r.categories.empty());
       }},
      {R"("accuracy": "rooftop", "accuracy": "x")",
       [](const FinalResult& r) { EXPECT_FALSE(r.accuracy); }},
  };
  // SCOPED_TRACE labels any failure with the member text of its case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    ParsedResults parsed;
    // The members are spliced in after feature_name, so every case has a name.
    const std::string text =
        R"({"suggestions": [{"feature_name": "n", )" + std::string(c.members) + "}]}";
    ASSERT_TRUE(AutofillParser::parseSuggest(text, parsed));
    ASSERT_EQ(parsed.results.size(), 1u);
    c.check(parsed.results[0]);
  }
}

}  // namespace
}  // namespace lumora::search::parser
