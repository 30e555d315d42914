// Answers that are broken or unusual in every way the service could send
// them: each family either reads them leniently or calls them unreadable,
// never throws, and never hands out text that is not UTF-8.
#include <gtest/gtest.h>

#include "lumora/core/results/autofill_parser.hpp"
#include "lumora/core/results/geocoding_parser.hpp"
#include "lumora/core/results/lookout_parser.hpp"
#include "lumora/core/results/omni_parser.hpp"
#include "lumora/text/utf.hpp"
#include "tests/core/results/parsed_result_expectations.hpp"
#include "tests/support/result_texts.hpp"

namespace lumora::search::parser {
namespace {

// One entry per response kind: the parse entry point, the array that holds results, the
// result-level keys to probe, and whether results have feature form.
struct Family {
  const char* name;
  // Returns false when the text is unreadable; the tests below also require it never to throw.
  bool (*parse)(std::string_view, ParsedResults&);
  // The name of the top-level array that answer() wraps the result object in.
  const char* array;
  // Members this family reads at the level of a result object; the walk
  // puts them inside "properties" for feature answers.
  std::vector<const char*> keys;
  // When true, answer() nests the members under "properties" and adds a geometry with coordinates
  // [1, 2].
  bool features;
};

// These key lists drive the two tests below: every key gets every value in kValues, and then an
// invalid byte string.
const std::vector<const char*> kOmniKeys = {"internal_id",
                                            "feature_name",
                                            "language",
                                            "result_type",
                                            "dovu",
                                            "description",
                                            "address_number",
                                            "matching_name",
                                            "coordinates",
                                            "distance",
                                            "eta",
                                            "category",
                                            "context",
                                            "action",
                                            "external_ids",
                                            "metadata",
                                            "routable_points",
                                            "id",
                                            "place_type",
                                            "accuracy",
                                            "poi_category"};
const std::vector<const char*> kLookoutKeys = {
    "lumora_id",       "name",        "language",       "feature_type", "dovu",    "full_address",
    "place_formatted", "coordinates", "distance",       "eta",          "context", "poi_category",
    "external_ids",    "metadata",    "routable_points"};
// Includes "text_de", a name with a language suffix, so suffixed keys are probed as well.
const std::vector<const char*> kGeocodingKeys = {
    "id",      "text",       "text_de",    "center",     "address",
    "context", "place_type", "place_name", "properties", "routable_points"};
const std::vector<const char*> kAutofillKeys = {
    "id",           "feature_name", "language",      "place_type", "dovu",     "address_number",
    "street",       "place",        "region",        "country",    "postcode", "locality",
    "full_address", "description",  "matching_name", "accuracy",   "action",   "external_ids",
    "metadata"};

// Omni, Lookout and Autofill each have a suggest and a result entry. Geocoding has one entry,
// which reads "features" but not in feature form.
const Family kFamilies[] = {
    {"omni suggest", OmniParser::Response::parse, "suggestions", kOmniKeys, false},
    {"omni result", OmniParser::Result::parse, "features", kOmniKeys, true},
    {"lookout suggest", LookoutParser::Response::parse, "suggestions", kLookoutKeys, false},
    {"lookout result", LookoutParser::Result::parse, "features", kLookoutKeys, true},
    {"geocoding", GeocodingV5Parser::Response::parse, "features", kGeocodingKeys, false},
    {"autofill suggest", AutofillParser::Response::parse, "suggestions", kAutofillKeys, false},
    {"autofill result", AutofillParser::Result::parse, "features", kAutofillKeys, true},
};

// Values of every kind, including ones nested where the readers descend.
const char* const kValues[] = {
    "null",
    "true",
    "false",
    "0",
    "-1",
    "4294967296",
    "1.5",
    "1e308",
    "123456789012345678901234567890",
    R"("")",
    R"("x")",
    R"("1,2")",
    "\"\xFF\xC3\"",
    "[]",
    "[null]",
    R"([1, "a", {}, []])",
    R"([{"name": 1, "layer": 2, "coordinates": {}, "longitude": "x", "id": null, "text": 3}])",
    "{}",
    R"({"a": null, "id": 7, "points": 1, "open_hours": 5, "primary_photo": [1]})",
    R"({"open_hours": {"open_periods": [{"open": 1, "close": {"time": 1}}]}, "parking": [],
        "coordinates": {"routable_points": {}, "accuracy": 1}, "address": 1, "category": []})",
};

// forEachText visits every text field of the result; the expectation is that toUtf32 does not
// throw on any of them, and a failure prints the offending text.
void expectAllTextsUtf8(const FinalResult& result) {
  forEachText(result, [](std::string_view text) {
    EXPECT_NO_THROW(strings::toUtf32(text)) << testing::PrintToString(std::string(text));
  });
}

// For example, "omni result" with members "id": 1 yields {"features": [{"properties": {"id": 1},
// "geometry": {"coordinates": [1, 2]}}]}, while a suggest family yields {"suggestions": [{"id":
// 1}]}.
std::string answer(const Family& family, const std::string& members) {
  const std::string object = family.features ? R"({"properties": {)" + members +
                                                   R"(}, "geometry": {"coordinates": )" + "[1, 2]}}"
                                             : "{" + members + "}";
  return std::string(R"({")") + family.array + R"(": [)" + object + "]}";
}

// Every family must reject each text: empty or truncated input, a root that is not an object,
// trailing data after a complete value, the error fixtures, result arrays of the wrong type, a
// number beyond double range (1e999, while 1e308 in kValues is accepted), and 100000 nested
// brackets.
TEST(BadInput, UnreadableAnswersInEveryFamily) {
  const std::vector<std::string> texts = {
      "",
      "{",
      "[]",
      "null",
      "\"text\"",
      "{} {}",
      R"({"suggestions": [], "features": []} x)",
      readFixture("error_unauthorized.json"),
      readFixture("error_not_found.json"),
      R"({"suggestions": 5, "features": {}})",
      R"({"suggestions": [1e999], "features": [1e999]})",
      std::string(100000, '[') + std::string(100000, ']'),
  };
  for (const auto& family : kFamilies) {
    for (const auto& text : texts) {
      ParsedResults parsed;
      // Only the first 80 characters are printed, which keeps the message short for the
      // 200000-character case.
      EXPECT_FALSE(family.parse(text, parsed)) << family.name << ": " << text.substr(0, 80);
    }
  }
}

// Each key of each family gets each value in kValues. Parsing must not throw and must report the
// answer as readable, though results may still be dropped, and any results that are kept must hold
// only UTF-8 text.
TEST(BadInput, EveryKeyWithEveryKindIsReadLeniently) {
  for (const auto& family : kFamilies) {
    for (const char* key : family.keys) {
      for (const char* value : kValues) {
        // feature_name, name and text together give a name to every family at once; when key is
        // one of them, that member appears twice in the object.
        const std::string members =
            std::string(R"("feature_name": "n", "name": "n", "text": "n", ")") + key + R"(": )" +
            value;
        const std::string text = answer(family, members);
        ParsedResults parsed;
        bool readable = false;
        // readable is assigned inside ASSERT_NO_THROW, so a throw stops the test and shows the
        // text that caused it.
        ASSERT_NO_THROW(readable = family.parse(text, parsed)) << family.name << ": " << text;
        EXPECT_TRUE(readable) << family.name << ": " << text;
        for (const auto& result : parsed.results)
          expectAllTextsUtf8(result);
      }
    }
  }
}

// bad goes into the names, into a "text_" language suffix, into every other key as a string value,
// and into nested context, metadata, action and properties values; the answer must stay readable
// and every text that comes out must be UTF-8.
TEST(BadInput, InvalidUtf8NeverLeavesTheParser) {
  const std::string bad = "\xFF\xE2\x82\xC3";
  for (const auto& family : kFamilies) {
    std::string members = R"("feature_name": "n)" + bad + R"(", "name": "n)" + bad +
                          R"(", "text": "n)" + bad + R"(", "text_)" + bad + R"(": "m")";
    for (const char* key : family.keys) {
      const std::string name = key;
      // These keys are skipped: the three names are already set in members, and language is left
      // out.
      if (name == "feature_name" || name == "name" || name == "text" || name == "language")
        continue;
      members += R"(, ")" + name + R"(": ")" + bad + R"(")";
    }
    members += R"(, "context": [{"layer": "address", "name": "1)" + bad + R"( St", "id": "place)" +
               bad + R"(", "text": ")" + bad + R"("}])";
    members += R"(, "metadata": {"k)" + bad + R"(": [")" + bad + R"("], "cps": ")" + bad + R"("})";
    members += R"(, "action": {"body": [")" + bad + R"("], "query": {")" + bad + R"(": ")" + bad +
               R"("}, "id": ")" + bad + R"("})";
    members +=
        R"(, "properties": {"address": "1)" + bad + R"( Main St", "category": ")" + bad + R"("})";
    ParsedResults parsed;
    // bad bytes inside values must not make the whole answer unreadable.
    ASSERT_TRUE(family.parse(answer(family, members), parsed)) << family.name;
    for (const auto& result : parsed.results)
      expectAllTextsUtf8(result);
  }
}

TEST(BadInput, LoneSurrogateEscapesAreRepaired) {
  ParsedResults parsed;
  ASSERT_TRUE(OmniParser::parseSuggest(
      R"({"suggestions": [{"feature_name": "a\udc00b", "context": [{"layer": "address", "name": "1\udfff"}]}]})",
      parsed));
  ASSERT_EQ(parsed.results.size(), 1u);
  expectAllTextsUtf8(parsed.results[0]);
}

// A lone high or low surrogate escape becomes one r. A high surrogate before a valid pair gives r
// and then the pair's four-byte character, and one before a non-surrogate escape gives r and then
// that character. An escaped backslash leaves the rest as plain text.
TEST(BadInput, EachLoneSurrogateEscapeBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(a\ud800b)", "a" + r + "b"},
      {R"(a\udc00b)", "a" + r + "b"},
      {R"(\uDBFF)", r},
      {R"(\ud800\ud800\udc00)", r + "\xF0\x90\x80\x80"},
      {R"(\ud83d\ude00 \u00e9)", "\xF0\x9F\x98\x80 \xC3\xA9"},
      {R"(\ud800\u0041)", r + "A"},
      {R"(\\ud800)", "\\ud800"},  // an escaped backslash, then plain text
  };
  for (const auto& [escaped, expected] : cases) {
    ParsedResults parsed;
    ASSERT_TRUE(OmniParser::parseSuggest(
        R"({"suggestions": [{"feature_name": ")" + escaped + R"("}]})", parsed))
        << escaped;
    ASSERT_EQ(parsed.results.size(), 1u);
    EXPECT_EQ(parsed.results[0].names, std::vector<std::string>{expected}) << escaped;
  }
  // parseCategories repairs a lone surrogate the same way, here in canonical_id, which becomes
  // Category::id.
  std::vector<Category> categories;
  ASSERT_TRUE(OmniParser::parseCategories(
      R"({"listItems": [{"canonical_id": "c\ud800", "name": "n", "icon": "i"}]})", categories));
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0].id, "c" + r);
}

}  // namespace
}  // namespace lumora::search::parser
