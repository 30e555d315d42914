/*
 * Checks OmniParser on suggest answers, retrieve answers and category lists. The fixture tests
 * compare whole parsed answers through expectSameResult, while the table tests wrap a few members
 * into one suggestion through suggestion() and check one field per case. The cases fix how
 * repeated members resolve: some take the last value, some keep the earlier one, and routable
 * points add up. They also fix which JSON kinds each member accepts, how actions become query
 * strings and compact bodies, how context entries feed streets, house number and description, and
 * which members features take from geometry.
 */
#include "lumora/core/results/omni_parser.hpp"

#include <gtest/gtest.h>

#include "tests/core/results/json_value.hpp"
#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

using Entry = FinalResult::Address::ContextEntry;

// Copies the text's bytes, so that expected action bodies can be compared with the byte vector in
// SuggestAction.
std::vector<uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The leading feature_name member keeps the suggestion from being dropped as nameless; members go
// after it, so they must be non-empty. When nothing parsed, the size check has already failed, and
// returning an empty FinalResult spares callers from indexing an empty vector.
FinalResult suggestion(std::string_view members) {
  ParsedResults parsed;
  const std::string text =
      R"({"suggestions": [{"feature_name": "n", )" + std::string(members) + "}]}";
  EXPECT_TRUE(OmniParser::parseSuggest(text, parsed)) << text;
  EXPECT_EQ(parsed.results.size(), 1u) << text;
  return parsed.results.empty() ? FinalResult{} : parsed.results.front();
}

TEST(OmniFixtures, SuggestAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(OmniParser::parseSuggest(readFixture("omni_suggest.json"), parsed));
  EXPECT_EQ(parsed.responseUUID, "uuid-omni-suggest");
  ASSERT_EQ(parsed.results.size(), 2u);  // the nameless suggestion is dropped

  FinalResult cafe;
  cafe.id = "poi.101";
  cafe.names = {"Cafe Blue"};
  cafe.languages = {"en"};
  cafe.types = {ResultType::Poi};
  cafe.icon = "cafe";
  // The description address starts with the name, while fullAddress does not.
  cafe.descrAddress = "Cafe Blue, 1 main st. 5th ave, Springfield";
  cafe.address.fullAddress = "1 main st. 5th ave, Springfield";
  cafe.matchingName = "Cafe Blue";
  cafe.center = Point{13.4, 52.5};
  cafe.distance = 120.5;
  cafe.eta = 3;
  cafe.categories = {"cafe", "coffee"};
  cafe.address.streets = {"Main st. 5th Ave"};
  cafe.address.context = {Entry{"place", {"Springfield"}}, Entry{"postcode", {"12345"}},
                          Entry{"country", {"Freedonia"}}};
  // The action's query members become an &key=value string, and its body is stored as compact JSON
  // bytes.
  cafe.action = SuggestAction{"retrieve", "poi.101", "&limit=5&types=poi",
                              bytes(R"({"id":"poi.101","hops":[1,2]})"), true};
  cafe.externalIDs = {{{"federated", "f.1"}, {"other", ""}}};
  ResultMetadata& metadata = cafe.metadata.emplace();
  metadata.phone = "+1 555 0100";
  metadata.website = "https://cafe.example";
  metadata.reviewCount = 42;
  metadata.avRating = 4.5;
  metadata.description = "Coffee and cake";
  metadata.primaryPhoto = {{"https://img.example/1.jpg", 640, 480}};
  metadata.otherPhoto = std::vector<ImageInfo>{};
  metadata.openHours = OpenHours{OpenMode::Scheduled, {{0, 9, 0, 0, 17, 30}}};
  metadata.cpsJson = R"({"a":[1,[2,3]],"b":"x"})";
  metadata.parking = ParkingData{20, 2};
  metadata.data = {{"wheelchair", "true"}};
  cafe.routablePoints = {{Point{13.41, 52.51}, "entrance"}};
  expectSameResult(parsed.results[0], cafe);

  FinalResult address;
  address.id = "address.7";
  address.names = {"12 Main St"};
  address.languages = {"en"};
  address.types = {ResultType::Address};
  address.center = Point{13.5, 52.6};
  address.address.houseNumber = "12";
  address.descrAddress = "12 Main St";
  address.address.fullAddress = "12 Main St, 12 Main St";  // the name joined in front
  address.address.streets = {"Main St"};
  address.address.context = {Entry{"place", {"Springfield"}}};
  address.action = SuggestAction{"suggest", "address.7", std::nullopt, std::nullopt, false};
  expectSameResult(parsed.results[1], address);
}

TEST(OmniFixtures, RetrieveAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(OmniParser::parseResult(readFixture("omni_retrieve.json"), parsed));
  EXPECT_EQ(parsed.responseUUID, "uuid-omni-retrieve");
  ASSERT_EQ(parsed.results.size(), 1u);
  FinalResult louvre;
  louvre.id = "poi.202";
  louvre.internalId = "int-202";
  louvre.names = {"Louvre"};
  louvre.languages = {"fr"};
  louvre.types = {ResultType::Poi};
  louvre.icon = "museum";
  louvre.descrAddress = "Rue de Rivoli, Paris";
  louvre.address.fullAddress = "Rue de Rivoli, Paris";
  louvre.address.houseNumber = "99";
  louvre.address.streets = {""};
  louvre.address.context = {Entry{"place", {"Paris"}}};
  louvre.matchingName = "Louvre";
  louvre.accuracy = ResultAccuracy::Rooftop;
  louvre.categories = {"museum"};
  louvre.externalIDs = {{{"federated", "f.202"}}};
  louvre.metadata.emplace().phone = "+33 1";
  louvre.routablePoints = {{Point{2.36, 48.86}, "gate"}};
  louvre.center = Point{2.35, 48.85};
  expectSameResult(parsed.results[0], louvre);
}

TEST(OmniFixtures, CategoryList) {
  // The pre-filled entry checks that parsing appends to the vector rather than replacing its
  // contents.
  std::vector<Category> categories{{"kept", "", ""}};
  ASSERT_TRUE(OmniParser::parseCategories(readFixture("omni_categories.json"), categories));
  EXPECT_EQ(categories,
            (std::vector<Category>{
                {"kept", "", ""}, {"food", "restaurant", "Food"}, {"hotel", "lodging", "Hotel"}}));
}

TEST(OmniCategories, UnreadableLists) {
  // Parsing fails for a listItems member that is not an array, for a top-level array, for text
  // that is not complete JSON, and for a missing listItems member.
  for (const char* text : {R"({"listItems": {}})", "[]", "{", R"({"items": []})"}) {
    std::vector<Category> categories;
    EXPECT_FALSE(OmniParser::parseCategories(text, categories)) << text;
  }
  std::vector<Category> none;
  // An empty listItems array still counts as success and adds nothing.
  EXPECT_TRUE(OmniParser::parseCategories(R"({"listItems": []})", none));
  EXPECT_TRUE(none.empty());
}

TEST(OmniSuggestion, MembersOfUnexpectedKindsAndRepeats) {
  const struct {
    const char* members;
    void (*check)(const FinalResult&);
  } cases[] = {
      {R"("language": "en", "language": "de")",
       [](const FinalResult& r) { EXPECT_EQ(r.languages, (std::vector<std::string>{"de"})); }},
      {R"("coordinates": "13.4,52.5")",
       [](const FinalResult& r) {
         // Coordinates given as a comma-separated string are read as longitude, then latitude.
         EXPECT_EQ(r.center, (Point{13.4, 52.5}));
       }},
      {R"("coordinates": [1, 2], "coordinates": null)",
       [](const FinalResult& r) { EXPECT_FALSE(r.center); }},
      {R"("distance": 5, "distance": "far", "eta": null)",
       [](const FinalResult& r) {
         // A later string distance does not replace the earlier number, and a null eta leaves eta
         // absent.
         EXPECT_EQ(r.distance, 5.0);
         EXPECT_FALSE(r.eta);
       }},
      {R"("internal_id": 7, "dovu": ["x"])",
       [](const FinalResult& r) {
         // A numeric internal_id sets no id, and the dovu member with an array value leaves the
         // icon empty.
         EXPECT_EQ(r.id, "");
         EXPECT_EQ(r.icon, "");
       }},
      {R"("external_ids": {})", [](const FinalResult& r) { EXPECT_FALSE(r.externalIDs); }},
      {R"("external_ids": {"a": 1, "b": "x", "b": "y"})",
       [](const FinalResult& r) {
         // Values that are not strings become empty, and the later of two equal keys wins; an
         // empty external_ids object leaves externalIDs absent.
         EXPECT_EQ(r.externalIDs,
                   (std::unordered_map<std::string, std::string>{{"a", ""}, {"b", "y"}}));
       }},
      {R"("category": ["a", 2])",
       [](const FinalResult& r) {
         // A category that is not a string becomes an empty entry, and a later plain string does
         // not replace an earlier array.
         EXPECT_EQ(r.categories, (std::vector<std::string>{"a", ""}));
       }},
      {R"("category": ["a"], "category": "b")",
       [](const FinalResult& r) { EXPECT_EQ(r.categories, (std::vector<std::string>{"a"})); }},
      {R"("metadata": {})", [](const FinalResult& r) { EXPECT_FALSE(r.metadata); }},
      {R"("routable_points": [{"coordinates": [1, 2]}], "routable_points": [{"name": "b"}])",
       [](const FinalResult& r) {
         // Unlike other members, repeated routable_points add up; a point with no coordinates
         // reads as (0, 0).
         EXPECT_EQ(r.routablePoints,
                   (std::vector<RoutablePoint>{{Point{1, 2}, ""}, {Point{0, 0}, "b"}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    c.check(suggestion(c.members));
  }
}

TEST(OmniSuggestion, Actions) {
  const struct {
    const char* members;
    std::optional<SuggestAction> action;
  } cases[] = {
      {R"("action": {"endpoint": "retrieve", "path": "p.1", "multi_retrievable": true})",
       SuggestAction{"retrieve", "p.1", std::nullopt, std::nullopt, true}},
      {R"("action": {"multi_retrievable": "true", "method": "GET"})",
       SuggestAction{"", "", std::nullopt, std::nullopt, false}},
      {R"("action": {"query": {"limit": "5", "types": "poi"}})",
       SuggestAction{"", "", "&limit=5&types=poi", std::nullopt, false}},
      {R"("action": {"query": {"q": "a b&c", "n": 5}})",
       SuggestAction{"", "", "&q=a b&c&n=", std::nullopt, false}},
      {R"("action": {"query": {}})", SuggestAction{"", "", "", std::nullopt, false}},
      {R"("action": {"body": {
           "a" : [ 1,
                   2 ] }})",
       SuggestAction{"", "", std::nullopt, bytes(R"({"a":[1,2]})"), false}},
      {R"("action": {"body": null})", SuggestAction{"", "", std::nullopt, bytes("null"), false}},
      {R"("action": {"endpoint": "a"}, "action": {"path": "b"})",
       SuggestAction{"", "b", std::nullopt, std::nullopt, false}},
      {R"("action": 5)", SuggestAction{}},
      {R"("dovu": "x")", std::nullopt},
  };
  // multi_retrievable counts only as a JSON true, and method is ignored. Query members become
  // &key=value in document order, with values left unescaped and non-strings written as nothing.
  // An empty query gives an empty string rather than none. Bodies are stored compact, and a null
  // body as the text null. A second action replaces the first one wholly, a non-object action
  // yields an empty action, and a missing action yields none.
  for (const auto& c : cases)
    EXPECT_EQ(suggestion(c.members).action, c.action) << c.members;
}

TEST(OmniSuggestion, Context) {
  const struct {
    const char* members;
    std::vector<std::string> streets;
    std::vector<Entry> context;
    std::string houseNumber;
    std::string description;
  } cases[] = {
      {R"("context": [{"layer": "street", "name": ""}, {"layer": "place", "name": "Berlin"}])",
       {},
       {{"place", {"Berlin"}}},
       "",
       ""},
      {R"("context": [{"layer": "road", "name": "A"}, {"layer": "Street", "name": "B"}, 7,
                      {"layer": "", "name": "C"}, {"name": "D"}])",
       {"A"},
       {{"Street", {"B"}}},
       "",
       ""},
      {R"("context": [{"layer": "address", "name": "12 Main St"}, {"layer": "address", "name": "9 Elm St"}])",
       {},
       {},
       "12",
       "12 Main St"},
      {R"("context": [{"layer": "address", "name": "Main St"}, {"layer": "address", "name": "9 Elm St"}])",
       {},
       {},
       "9",
       "Main St"},
      {R"("address_number": "1", "context": [{"layer": "address", "name": "12 Main St"},
                                              {"layer": "house_number", "name": "3"}])",
       {},
       {},
       "3",
       "12 Main St"},
      {R"("context": [{"layer": "address", "name": "12 Main St"}], "description": "Other")",
       {},
       {},
       "12",
       "Other"},
      {R"("description": "Other", "context": [{"layer": "address", "name": "12 Main St"}])",
       {},
       {},
       "12",
       "Other"},
      {R"("context": {"layer": "place", "name": "Berlin"})", {}, {}, "", ""},
  };
  // Layers are matched exactly: road counts as a street, while Street goes to context. Streets
  // with empty names, entries without a layer or with an empty layer, and non-objects are dropped.
  // The first address entry gives the description. The house number comes from the first address
  // name that starts with a number, and a house_number entry overrides both that and
  // address_number. A description member wins over the address entry whatever the order, and a
  // context that is not an array is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    FinalResult result = suggestion(c.members);
    // A result that is not an address gets one (empty) street per language
    // unless the context gave it some.
    std::vector<std::string> streets = c.streets;
    streets.resize(1);
    EXPECT_EQ(result.address.streets, streets);
    EXPECT_EQ(result.address.context, c.context);
    EXPECT_EQ(result.address.houseNumber, c.houseNumber);
    EXPECT_EQ(result.descrAddress, c.description);
    // In every case here, fullAddress is expected to equal the description.
    EXPECT_EQ(result.address.fullAddress, c.description);
  }
}

TEST(OmniFeature, GeometryAndPropertyIds) {
  ParsedResults parsed;
  ASSERT_TRUE(OmniParser::parseResult(R"({"features": [
    {"geometry": {"type": "Point", "coordinates": [1, 2]},
     "properties": {"feature_name": "n", "id": "a", "internal_id": "b", "coordinates": [5, 5],
                    "distance": 3, "action": {"endpoint": "x"}, "accuracy": "street"}},
    {"properties": {"feature_name": "m", "accuracy": "street", "accuracy": "nope"},
     "geometry": {"coordinates": [1, 2], "coordinates": "bad"}}
  ]})",
                                      parsed));
  ASSERT_EQ(parsed.results.size(), 2u);
  const FinalResult& first = parsed.results[0];
  // Geometry coordinates win over the coordinates in properties.
  EXPECT_EQ(first.center, (Point{1, 2}));
  EXPECT_EQ(first.id, "a");
  EXPECT_EQ(first.internalId, "b");
  // Features read no distance or action from their properties.
  EXPECT_FALSE(first.distance);
  EXPECT_FALSE(first.action);
  EXPECT_EQ(first.accuracy, ResultAccuracy::Street);
  // In the second feature, a later invalid value replaces the earlier good one for both
  // coordinates and accuracy.
  EXPECT_FALSE(parsed.results[1].center);
  EXPECT_FALSE(parsed.results[1].accuracy);
}

}  // namespace
}  // namespace lumora::search::parser
