/*
 * Checks SearchParser's JSON reading. parseObjectsArray walks one named array, passes each object
 * member to a key callback, and passes each finished object to a patch callback whose answer
 * decides whether the result is kept. The single-value readers are covered too: strings, types,
 * coordinates, accuracy and routable points, plus fromString. Walk keeps what the callbacks saw in
 * static members, which run resets before each parse, so a test can inspect them afterwards.
 */
#include "lumora/core/results/search_parser.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "lumora/core/results/from_string.hpp"
#include "tests/core/results/json_value.hpp"
#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

// Records what the walk hands to the callbacks.
struct Walk {
  // Member names in the order the walk passed them, across every object of one run.
  static inline std::vector<std::string> keys;
  static inline size_t patched = 0;
  static inline bool keep = true;

  static void readKey(FinalResult& result, std::string_view name, const JsonValue& value) {
    keys.emplace_back(name);
    if (name == "id") result.id = SearchParser::getString(value);
  }
  // Counts each finished object and answers keep, so keep false rejects every object.
  static bool patch(FinalResult&) {
    ++patched;
    return keep;
  }
  // Resets the shared statics so an earlier test's counts can't leak in, then walks the
  // "suggestions" array.
  static bool run(std::string_view text, ParsedResults& parsed, bool keepResults = true) {
    keys.clear();
    patched = 0;
    keep = keepResults;
    return SearchParser::parseObjectsArray(text, "suggestions", parsed, readKey, patch);
  }
};

// Each text is refused. Reasons include no object holding a "suggestions" array, text after the
// object, a trailing comma, NaN, comments, and a number beyond double range.
TEST(ParseObjectsArray, UnreadableAnswers) {
  const char* cases[] = {
      "{}",
      "[]",
      "not json",
      "",
      R"({"suggestions": {}})",
      R"({"suggestions": null})",
      R"({"suggestions": []} {"suggestions": []})",
      R"({"suggestions": [],})",
      R"({"suggestions": [NaN]})",
      R"({"suggestions": [] /* comment */})",
      R"({"suggestions": [1e400]})",
  };
  for (const char* text : cases) {
    ParsedResults parsed;
    EXPECT_FALSE(Walk::run(text, parsed)) << text;
  }
}

TEST(ParseObjectsArray, EmptyArrayIsReadable) {
  ParsedResults parsed;
  parsed.responseUUID = "kept";
  EXPECT_TRUE(Walk::run(R"({"suggestions": []})", parsed));
  EXPECT_TRUE(parsed.results.empty());
  EXPECT_EQ(parsed.responseUUID, "kept");  // no "response_uuid": untouched
}

// response_uuid is taken only as a string: a number clears the old value to "", and of two members
// the first wins. It is stored as soon as it is read, so it stays set even when the missing array
// then fails the parse.
TEST(ParseObjectsArray, ResponseUuidIsReadAsText) {
  const struct {
    const char* text;
    bool readable;
    const char* uuid;
  } cases[] = {
      {R"({"response_uuid": 5, "suggestions": []})", true, ""},
      {R"({"response_uuid": "u-1", "suggestions": []})", true, "u-1"},
      {R"({"response_uuid": "u-2", "response_uuid": "u-3", "suggestions": []})", true, "u-2"},
      {R"({"response_uuid": "u-4"})", false, "u-4"},  // read before the array is missed
  };
  for (const auto& c : cases) {
    ParsedResults parsed;
    parsed.responseUUID = "old";
    EXPECT_EQ(Walk::run(c.text, parsed), c.readable) << c.text;
    EXPECT_EQ(parsed.responseUUID, c.uuid) << c.text;
  }
}

// Elements that are not objects are skipped and never reach patch. The empty object does, which
// makes two patched. Repeated member names each reach readKey, so the later "id" overwrites the
// earlier one.
TEST(ParseObjectsArray, NonObjectsAreSkippedAndEveryMemberIsSeenInOrder) {
  ParsedResults parsed;
  ASSERT_TRUE(
      Walk::run(R"({"suggestions": [1, "x", null, {}, {"id": "a", "z": 1, "id": "b"}]})", parsed));
  EXPECT_EQ(Walk::patched, 2u);
  EXPECT_EQ(Walk::keys, (std::vector<std::string>{"id", "z", "id"}));
  ASSERT_EQ(parsed.results.size(), 2u);
  EXPECT_EQ(parsed.results[1].id, "b");  // the later member wins
}

TEST(ParseObjectsArray, RejectedResultsAreDropped) {
  ParsedResults parsed;
  EXPECT_TRUE(Walk::run(R"({"suggestions": [{"id": "a"}]})", parsed, false));
  EXPECT_TRUE(parsed.results.empty());
}

// Reading stops at the first NUL byte. Garbage after a complete answer is ignored, but a NUL
// inside the array leaves it unclosed and unreadable.
TEST(ParseObjectsArray, TextIsReadUpToTheFirstNul) {
  const std::string text = std::string(R"({"suggestions": [{"id": "a"}]})") + '\0' + "garbage";
  ParsedResults parsed;
  EXPECT_TRUE(Walk::run(text, parsed));
  EXPECT_EQ(parsed.results.size(), 1u);
  ParsedResults cut;
  EXPECT_FALSE(Walk::run(std::string(R"({"suggestions": [)") + '\0' + "]}", cut));
}

// Counting the top object, the suggestions array and the element, nested(kMaxDepth - 3) puts the
// innermost array exactly kMaxDepth containers deep, and that is accepted. nested(kMaxDepth) goes
// three deeper and is refused, as is a million.
TEST(ParseObjectsArray, NestingBeyondTheLimitIsUnreadable) {
  const auto nested = [](unsigned depth) {
    return R"({"suggestions": [{"id": "a", "deep": )" + std::string(depth, '[') +
           std::string(depth, ']') + "}]}";
  };
  ParsedResults shallow;
  EXPECT_TRUE(Walk::run(nested(SearchParser::kMaxDepth - 3), shallow));
  ParsedResults deep;
  EXPECT_FALSE(Walk::run(nested(SearchParser::kMaxDepth), deep));
  ParsedResults huge;
  EXPECT_FALSE(Walk::run(nested(1'000'000), huge));
}

// Escapes decode to UTF-8, and any value that is not a string gives "". A raw invalid byte becomes
// one replacement sequence. The lone surrogate escape decodes to three invalid bytes and so yields
// three.
TEST(ReadText, NonStringsGiveEmptyTextAndBadUtf8IsReplaced) {
  EXPECT_EQ(SearchParser::getString(json(R"(["a\u00e9"])")[0]), "a\xC3\xA9");
  EXPECT_EQ(SearchParser::getString(json("[12]")[0]), "");
  EXPECT_EQ(SearchParser::getString(json("[null]")[0]), "");
  EXPECT_EQ(SearchParser::getString(json("[\"a\xFF"
                                         "b\"]")[0]),
            "a\xEF\xBF\xBD"
            "b");
  // A lone low surrogate escape decodes to bytes that are not UTF-8.
  EXPECT_EQ(SearchParser::getString(json(R"(["\udc00"])")[0]),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Unlike the walk above, getStringFromJSON takes the first of two same-named members. A
  // non-string member, a missing member or a non-object all give "".
  const auto object = json(R"({"a": "first", "a": "second", "n": 1})");
  EXPECT_EQ(SearchParser::getStringFromJSON(object, "a"), "first");
  EXPECT_EQ(SearchParser::getStringFromJSON(object, "n"), "");
  EXPECT_EQ(SearchParser::getStringFromJSON(object, "missing"), "");
  EXPECT_EQ(SearchParser::getStringFromJSON(json("[1]"), "a"), "");
}

// An array maps each element, and a non-string element becomes Unknown. A bare string gives one
// type, and any other kind gives none. Matching is case-sensitive, so "Poi" is Unknown, and
// "userrecord" is not read as UserRecord.
TEST(ReadTypes, ArraysStringsAndOtherKinds) {
  const struct {
    const char* json;
    std::vector<ResultType> types;
  } cases[] = {
      {R"(["poi", 3, "brand"])", {ResultType::Poi, ResultType::Unknown, ResultType::Brand}},
      {R"("street")", {ResultType::Street}},
      {"7", {}},
      {"null", {}},
      {R"(["Poi"])", {ResultType::Unknown}},
      {R"(["country", "region", "place", "district", "locality", "neighborhood", "street",
          "address", "postcode", "block", "poi", "category", "brand", "query", "userrecord"])",
       {ResultType::Country, ResultType::Region, ResultType::Place, ResultType::District,
        ResultType::Locality, ResultType::Neighborhood, ResultType::Street, ResultType::Address,
        ResultType::Postcode, ResultType::Block, ResultType::Poi, ResultType::Category,
        ResultType::Brand, ResultType::Query, ResultType::Unknown}},
  };
  for (const auto& c : cases) {
    // Each value is wrapped in an array, and element 0 is the value read.
    const auto document = json(std::string("[") + c.json + "]");
    EXPECT_EQ(SearchParser::parseTypesArray(document[0]), c.types) << c.json;
  }
}

// Longitude comes first. An array needs two numbers, ignores extras and is refused when an element
// is a string. A string is split at its comma, leading spaces allowed, and each half is read by
// its leading number, so "12.5abc,7xyz" gives (12.5, 7). A missing half gives nothing.
TEST(ReadCoordinates, LongitudeFirstFromArraysAndTexts) {
  const struct {
    const char* json;
    std::optional<Point> point;
  } cases[] = {
      {"[13.4, 52.5]", Point{13.4, 52.5}},
      {"[13.4]", std::nullopt},
      {"[1, 2, 3]", Point{1, 2}},
      {"[-1e2, 0]", Point{-100, 0}},
      {R"(["1", 2])", std::nullopt},
      {R"("13.4,52.5")", Point{13.4, 52.5}},
      {R"("  13.4, 52.5")", Point{13.4, 52.5}},
      {R"("13.4,")", std::nullopt},
      {R"(",52.5")", std::nullopt},
      {R"("13.4")", std::nullopt},
      {R"("12.5abc,7xyz")", Point{12.5, 7}},
      {R"({"x": 1})", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto document = json(std::string("[") + c.json + "]");
    EXPECT_EQ(SearchParser::parseCoordinates(document[0]), c.point) << c.json;
  }
}

// Only the exact lowercase words are mapped; "Rooftop" and "" give nothing.
TEST(ReadAccuracy, OnlyTheExactWords) {
  const struct {
    const char* text;
    std::optional<ResultAccuracy> accuracy;
  } cases[] = {
      {"point", ResultAccuracy::Point},
      {"rooftop", ResultAccuracy::Rooftop},
      {"parcel", ResultAccuracy::Parcel},
      {"interpolated", ResultAccuracy::Interpolated},
      {"intersection", ResultAccuracy::Intersection},
      {"approximate", ResultAccuracy::Approximate},
      {"street", ResultAccuracy::Street},
      {"Rooftop", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SearchParser::parseAccuracy(c.text), c.accuracy) << c.text;
}

// Only an array is read, and earlier points stay. Each object element appends a point, with (0, 0)
// or an empty name where coordinates or name are missing, null or of the wrong kind. Other
// elements such as 7 are skipped.
TEST(ReadRoutablePoints, ObjectsAreAppendedWhateverTheyHold) {
  const struct {
    const char* json;
    std::vector<RoutablePoint> points;
  } cases[] = {
      {R"([{"name": "a"}])", {{Point{0, 0}, "a"}}},
      {R"([{"coordinates": "1,2"}])", {{Point{1, 2}, ""}}},
      {R"([{"coordinates": [3, 4], "name": 5}, 7, {"coordinates": null}])",
       {{Point{3, 4}, ""}, {Point{0, 0}, ""}}},
      {R"({"coordinates": [1, 2]})", {}},
  };
  for (const auto& c : cases) {
    FinalResult result;
    result.routablePoints = {{Point{9, 9}, "earlier"}};
    SearchParser::parseRoutablePoints(result, json(c.json));
    std::vector<RoutablePoint> expected{{Point{9, 9}, "earlier"}};
    expected.insert(expected.end(), c.points.begin(), c.points.end());
    EXPECT_EQ(result.routablePoints, expected) << c.json;
  }
}

// Reads the number at the start of the text, after any leading whitespace and with exponents
// allowed. Empty or non-numeric text gives nothing.
TEST(FromString, ReadsTheLeadingNumber) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"12.5abc", 12.5}, {" 7", 7.0}, {"-3e2", -300.0}, {"", std::nullopt}, {"abc", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(util::fromString<double>(c.text), c.value) << c.text;
}

// Switches LC_NUMERIC to the first installed decimal-comma locale and checks that "12.5" still
// reads with a point. The test is skipped when none of them is installed.
TEST(FromString, DecimalCommaLocaleDoesNotChangeTheDecimalPoint) {
  // Copied at once, because the string that setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  }
  if (!switched) GTEST_SKIP() << "no decimal-comma locale installed";
  EXPECT_EQ(util::fromString<double>("12.5"), 12.5);
  // The skip returns before any switch, so the locale needs restoring only on this path, where
  // later tests depend on it.
  std::setlocale(LC_NUMERIC, previous.c_str());
}

}  // namespace
}  // namespace lumora::search::parser
