/*
 * Tests GeocodingV5Parser: one multilingual fixture read end to end, then single features read
 * through readFeature, which uses the parser's key reader but keeps every result, so the raw
 * fields it built can be inspected. Names and context values are stored per language index, and
 * setElement grows those lists. parseResponse drops a feature whose context brings a language that
 * its own names lack. Centers are kept at float precision, and single() reproduces that rounding
 * for the expected values.
 */
#include "lumora/core/results/geocoding_parser.hpp"

#include <gtest/gtest.h>

#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

using Entry = FinalResult::Address::ContextEntry;

// Parses one feature without the finalizer, to see what the reader built.
FinalResult readFeature(std::string_view members) {
  ParsedResults parsed;
  const std::string text = R"({"features": [{)" + std::string(members) + "}]}";
  // The finalizer lambda accepts every result unchanged, so nothing is dropped or adjusted after
  // reading.
  EXPECT_TRUE(SearchParser::parseObjectsArray(text, "features", parsed,
                                              GeocodingV5Parser::parseReponseKey,
                                              [](FinalResult&) { return true; }))
      << text;
  // When parsing fails, an empty FinalResult is returned, so the field checks fail instead of
  // reading a missing element.
  return parsed.results.empty() ? FinalResult{} : parsed.results.front();
}

// A round trip through float, e.g. 13.404954 becomes 13.404953956604004 (see the center test).
double single(double value) {
  return static_cast<double>(static_cast<float>(value));
}

TEST(GeocodingFixtures, MultilingualAnswer) {
  ParsedResults parsed;
  ASSERT_TRUE(GeocodingV5Parser::parseResponse(readFixture("geocoding_forward.json"), parsed));
  // Geocoding answers carry no UUID, so responseUUID stays empty.
  EXPECT_EQ(parsed.responseUUID, "");
  // The POI's context has a language (de) that its own names lack: dropped.
  ASSERT_EQ(parsed.results.size(), 2u);

  FinalResult berlin;
  berlin.id = "place.1";
  berlin.types = {ResultType::Place};
  // A translation equal to the default name is stored as "", so only the it name differs from
  // Berlin.
  berlin.languages = {"def", "de", "fr", "it"};
  berlin.names = {"Berlin", "", "", "Berlino"};
  berlin.address.fullAddress = "Berlin, Germany";
  berlin.center = Point{single(13.404954), single(52.520008)};
  berlin.icon = "city";
  berlin.accuracy = ResultAccuracy::Approximate;
  // A place has no street, but streets still gets one empty entry per language.
  berlin.address.streets = {"", "", "", ""};
  berlin.address.context = {
      Entry{"region.2", {"Berlin", "", "", "Berlino"}},
      Entry{"country.3", {"Germany", "Deutschland", "Allemagne", "Germania"}}};
  // Context short codes land in metadata: the region's under iso_3166_2, the country's under
  // iso_3166_1.
  berlin.metadata.emplace().data = {{"iso_3166_2", "DE-BE"}, {"iso_3166_1", "de"}};
  expectSameResult(parsed.results[0], berlin);

  FinalResult street;
  street.id = "address.4";
  street.types = {ResultType::Address};
  street.languages = {"def", "de"};
  street.names = {"Hauptstraße", ""};
  street.address.fullAddress = "Hauptstraße 12, 10115 Berlin, Germany";
  street.address.houseNumber = "12";
  street.address.streets = {"Hauptstraße", ""};
  street.center = Point{single(13.38), single(52.53)};
  street.accuracy = ResultAccuracy::Rooftop;
  // Category pieces lose their leading spaces but keep trailing ones; empty pieces are dropped
  // (see the table below).
  street.categories = {"cafe", "coffee shop ", "bar"};
  street.routablePoints = {{Point{13.381, 52.531}, "a"}};
  street.address.context = {Entry{"postcode.5", {"10115", ""}}, Entry{"place.1", {"Berlin", ""}}};
  expectSameResult(parsed.results[1], street);
}

// In these cases, languages are listed in the order they are first met, and context translations
// are met first. A name given only as text_fr adds no "def", a repeated text keeps the later
// value, and non-string names still register their language with an empty name. In the
// invalid-byte case, both bytes become the same replacement, so the de name equals the default and
// is stored empty.
TEST(GeocodingNames, TranslationsAndLanguageOrder) {
  const struct {
    const char* members;
    std::vector<std::string> languages;
    std::vector<std::string> names;
  } cases[] = {
      {R"("text": "Paris", "text_de": "Paris")", {"def", "de"}, {"Paris", ""}},
      {R"("text": "Paris", "text_it": "Parigi")", {"def", "it"}, {"Paris", "Parigi"}},
      {R"("text_fr": "Paris")", {"fr"}, {"Paris"}},
      {R"("text_fr": "Paris", "text": "Paris")", {"fr", "def"}, {"Paris", ""}},
      {R"("text": "A", "text": "B")", {"def"}, {"B"}},
      {"\"text\": \"A\xFF\", \"text_de\": \"A\xFE\"", {"def", "de"}, {"A\xEF\xBF\xBD", ""}},
      {R"("text": "A", "context": [{"id": "x.1", "text_de": "X"}], "text_de": "Ade")",
       {"def", "de"},
       {"A", "Ade"}},
      {R"("context": [{"id": "x.1", "text_de": "X", "text_fr": "Y"}], "text_fr": "F")",
       {"de", "fr"},
       {"", "F"}},
      {R"("text": 5, "text_de": null)", {"def", "de"}, {"", ""}},
  };
  for (const auto& c : cases) {
    const FinalResult result = readFeature(c.members);
    EXPECT_EQ(result.languages, c.languages) << c.members;
    EXPECT_EQ(result.names, c.names) << c.members;
  }
}

// setElement pads with "" up to position. A text equal to the first element at a later position
// only pads, leaving any value already there, while position 0 is always overwritten.
TEST(GeocodingNames, SetElement) {
  const struct {
    std::vector<std::string> list;
    size_t position;
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, 0, "a", {"a"}},
      {{"a"}, 1, "a", {"a", ""}},
      {{"a"}, 1, "b", {"a", "b"}},
      {{"a"}, 3, "b", {"a", "", "", "b"}},
      {{"a"}, 3, "a", {"a", "", "", ""}},
      {{"a", "b"}, 0, "c", {"c", "b"}},
      {{"a", "b"}, 1, "a", {"a", "b"}},
      {{}, 2, "x", {"", "", "x"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> list = c.list;
    GeocodingV5Parser::setElement(list, c.position, c.text);
    EXPECT_EQ(list, c.expected) << c.position << " " << c.text;
  }
}

// The context's text_de adds "de", which the feature's own names lack, so parseResponse drops the
// feature.
TEST(GeocodingFeature, DroppedWhenContextAddsALanguage) {
  ParsedResults parsed;
  ASSERT_TRUE(GeocodingV5Parser::parseResponse(
      R"({"features": [{"text": "A", "context": [{"id": "place.1", "text": "P", "text_de": "Pde"}]}]})",
      parsed));
  EXPECT_TRUE(parsed.results.empty());
}

// Context items without an id, with an empty id, or that are not objects are skipped, and a
// context that is not an array gives none. A later region's code replaces an earlier one. A
// short_code on another layer creates empty metadata, and with no short_code, metadata stays
// absent.
TEST(GeocodingFeature, ContextEntriesAndCodes) {
  const struct {
    const char* context;
    std::vector<Entry> entries;
    std::optional<std::unordered_map<std::string, std::string>> data;
  } cases[] = {
      {R"([{"text": "X"}])", {}, std::nullopt},
      {R"([{"id": "country.1", "short_code": "de", "text": "Germany"}])",
       {{"country.1", {"Germany"}}},
       {{{"iso_3166_1", "de"}}}},
      {R"([{"id": "region.2", "short_code": "DE-BE", "text": "Berlin"},
           {"id": "region.3", "short_code": "DE-BB", "text": "Brandenburg"}])",
       {{"region.2", {"Berlin"}}, {"region.3", {"Brandenburg"}}},
       {{{"iso_3166_2", "DE-BB"}}}},
      {R"([{"id": "place.3", "short_code": "x", "text": "P"}])",
       {{"place.3", {"P"}}},
       std::unordered_map<std::string, std::string>{}},
      {R"([{"id": "place.4", "text": "P"}, 5, {"id": "", "text": "Q"}])",
       {{"place.4", {"P"}}},
       std::nullopt},
      {R"({"id": "place.4", "text": "P"})", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const FinalResult result = readFeature(std::string(R"("text": "A", "context": )") + c.context);
    EXPECT_EQ(result.address.context, c.entries) << c.context;
    // has_value is compared on its own so that absent metadata and an empty map are told apart.
    EXPECT_EQ(result.metadata.has_value(), c.data.has_value()) << c.context;
    if (result.metadata && c.data) {
      EXPECT_EQ(result.metadata->data, *c.data) << c.context;
    }
  }
}

// The center needs an array of two numbers that fit in a float: one number, a string, a string
// element or 1e300 gives none.
TEST(GeocodingFeature, CentreIsRoundedToSinglePrecision) {
  const struct {
    const char* center;
    std::optional<Point> point;
  } cases[] = {
      {"[13.404954, 52.520008]", Point{13.404953956604004, single(52.520008)}},
      {"[13.4]", std::nullopt},
      {R"("13.4,52.5")", std::nullopt},
      {R"(["1", 2])", std::nullopt},
      {"[1e300, 2]", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readFeature(std::string(R"("center": )") + c.center).center, c.point) << c.center;
  }
}

// properties.address, in either order, replaces the top-level address; it is split into
// houseNumber and street only when it begins with the number. A lone top-level address gives the
// house number, and of two duplicates the first wins. routable_points counts only from an object
// with a "points" array.
TEST(GeocodingFeature, HouseNumberStreetsCategoriesAndPoints) {
  const struct {
    const char* members;
    std::string houseNumber;
    std::vector<std::string> streets;
    std::vector<std::string> categories;
    size_t routablePoints;
  } cases[] = {
      {R"("properties": {"address": "Main Street 12"}, "address": "7")",
       "",
       {"Main Street 12"},
       {},
       0},
      {R"("properties": {"address": "12 Main Street"}, "address": "7")",
       "12",
       {"Main Street"},
       {},
       0},
      {R"("address": "7", "properties": {"address": "12 Main Street"})",
       "12",
       {"Main Street"},
       {},
       0},
      {R"("address": "7")", "7", {}, {}, 0},
      {R"("address": "7", "address": "8")", "7", {}, {}, 0},
      {R"("properties": {"category": " cafe, coffee shop ,,bar"})",
       "",
       {},
       {"cafe", "coffee shop ", "bar"},
       0},
      {R"("properties": {"category": ", ,"})", "", {}, {}, 0},
      {"\"properties\": {\"category\": \"caf\xC3, \xFF"
       "bar\"}",
       "",
       {},
       {"caf\xEF\xBF\xBD",
        "\xEF\xBF\xBD"
        "bar"},
       0},
      {R"("routable_points": {"points": [{"name": "a", "coordinates": [1, 2]}]})", "", {}, {}, 1},
      {R"("routable_points": [])", "", {}, {}, 0},
      {R"("routable_points": {"pts": []})", "", {}, {}, 0},
  };
  for (const auto& c : cases) {
    const FinalResult result = readFeature(c.members);
    EXPECT_EQ(result.address.houseNumber, c.houseNumber) << c.members;
    EXPECT_EQ(result.address.streets, c.streets) << c.members;
    EXPECT_EQ(result.categories, c.categories) << c.members;
    EXPECT_EQ(result.routablePoints.size(), c.routablePoints) << c.members;
  }
}

// The later null properties clears the icon and accuracy that the first properties set.
TEST(GeocodingFeature, PropertiesResetIconAndAccuracy) {
  const FinalResult result =
      readFeature(R"("properties": {"dovu": "x", "accuracy": "point"}, "properties": null)");
  EXPECT_EQ(result.icon, "");
  EXPECT_FALSE(result.accuracy);
}

}  // namespace
}  // namespace lumora::search::parser
