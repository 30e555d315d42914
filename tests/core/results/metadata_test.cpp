/*
 * Exercises OmniParser's metadata readers on single JSON values built with json(). metadataOf runs
 * parseMetadata on an empty FinalResult and returns its optional metadata. The table tests fill an
 * expected ResultMetadata per case and compare it through expectSameMetadata. The cases fix which
 * JSON kinds each known member accepts, how anything else is kept as text in data, and when
 * photos, open hours and open periods are rejected.
 */
#include <gtest/gtest.h>

#include "lumora/core/results/omni_parser.hpp"
#include "tests/core/results/json_value.hpp"
#include "tests/core/results/parsed_result_expectations.hpp"

namespace lumora::search::parser {
namespace {

std::optional<ResultMetadata> metadataOf(std::string_view text) {
  FinalResult result;
  OmniParser::parseMetadata(result, json(text));
  return result.metadata;
}

TEST(Metadata, PresentOnlyWhenTheObjectHasMembers) {
  EXPECT_FALSE(metadataOf("{}"));
  EXPECT_FALSE(metadataOf("null"));
  EXPECT_FALSE(metadataOf("[1]"));
  // A single member, even a null one, is enough to create metadata; the phone then stays empty.
  const auto phone = metadataOf(R"({"phone": null})");
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->phone, "");
}

TEST(Metadata, FieldsAndDataEntries) {
  using Data = std::unordered_map<std::string, std::string>;
  const struct {
    const char* json;
    void (*fill)(ResultMetadata&);
  } cases[] = {
      {R"({"review_count": 12})", [](ResultMetadata& m) { m.reviewCount = 12; }},
      {R"({"review_count": 12.0})",
       [](ResultMetadata& m) {
         // A review count is taken only as an integer that is not negative and that fits. The
         // values 12.0, -1, 4294967296 and the string "3" each fall back to data, written as their
         // JSON text.
         m.data = Data{{"review_count", "12.0"}};
       }},
      {R"({"review_count": -1})",
       [](ResultMetadata& m) {
         m.data = Data{{"review_count", "-1"}};
       }},
      {R"({"review_count": 4294967296})",
       [](ResultMetadata& m) {
         m.data = Data{{"review_count", "4294967296"}};
       }},
      {R"({"review_count": "3"})",
       [](ResultMetadata& m) {
         m.data = Data{{"review_count", "3"}};
       }},
      {R"({"average_rating": 4})", [](ResultMetadata& m) { m.avRating = 4.0; }},
      {R"({"average_rating": "good"})",
       [](ResultMetadata& m) {
         m.data = Data{{"average_rating", "good"}};
       }},
      {R"({"website": 5, "detailed_description": "d"})",
       [](ResultMetadata& m) {
         // A website of the wrong kind stays empty and, unlike unknown members, is not copied to
         // data.
         m.website = "";
         m.description = "d";
       }},
      {R"({"x": 4.5, "y": true, "z": null})",
       [](ResultMetadata& m) {
         // Unknown members go to data as their JSON text, so null becomes the string null and true
         // becomes the string true.
         m.data = Data{{"x", "4.5"}, {"y", "true"}, {"z", "null"}};
       }},
      {R"({"facts": {"a": [1, {"b": "c"}]}, "facts": "second"})",
       [](ResultMetadata& m) {
         // Nested values are stored in compact form with the spacing removed, and the first facts
         // member is kept over the later string.
         m.data = Data{{"facts", R"({"a":[1,{"b":"c"}]})"}};
       }},
      {R"({"cps": { "a" : [ 1 , [ 2 , "\u00e9" ] ] }})",
       [](ResultMetadata& m) { m.cpsJson = "{\"a\":[1,[2,\"\xC3\xA9\"]]}"; }},
      {R"({"parking": {"capacity": 20}})",
       [](ResultMetadata& m) {
         m.parking = ParkingData{20, 0};
       }},
      {R"({"parking": {"capacity": 1.5, "reserved_for_disabilities": -1}})",
       [](ResultMetadata& m) {
         // A fractional capacity reads as 0. A reserved count of -1 is expected as 4294967295, the
         // value -1 takes as an unsigned 32-bit number.
         m.parking = ParkingData{0, 4294967295u};
       }},
      {R"({"parking": null})",
       [](ResultMetadata& m) {
         // A null parking member still yields parking data, with both counts 0.
         m.parking = ParkingData{0, 0};
       }},
      {R"({"primary_photo": null})", [](ResultMetadata& m) { m.primaryPhoto.emplace(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto metadata = metadataOf(c.json);
    ASSERT_TRUE(metadata);
    // Starts from a default ResultMetadata, so each case names only the fields it expects to
    // differ.
    ResultMetadata expected;
    c.fill(expected);
    expectSameMetadata(*metadata, expected);
  }
}

TEST(Metadata, PhotosNeedUrlAndBothDimensions) {
  const auto document = json(R"([
    {"url": "a", "width": 1, "height": 2},
    {"url": "b", "width": 0, "height": 2},
    {"width": 1, "height": 2},
    {"url": "c", "width": 1.5, "height": 2},
    {"url": "d", "width": "1", "height": 2},
    "e",
    {"url": "f", "width": 3, "height": 4, "extra": 1}
  ])");
  // An entry is kept only with a string url and integer width and height. A width of 0, a
  // fractional width, a string width, a missing url or a bare string drops it, while extra members
  // do not matter.
  EXPECT_EQ(OmniParser::parsePhotos(document), (std::vector<ImageInfo>{{"a", 1, 2}, {"f", 3, 4}}));
  // A lone object instead of an array gives no photos.
  EXPECT_TRUE(OmniParser::parsePhotos(json(R"({"url": "a"})")).empty());
}

TEST(Metadata, OpenHoursModes) {
  const struct {
    const char* json;
    OpenMode mode;
  } cases[] = {
      {R"({"open_type": "Scheduled"})", OpenMode::Scheduled},
      {R"({"open_type": "TemporarilyClosed"})", OpenMode::TemporarilyClosed},
      {R"({"open_type": "PermanentlyClosed"})", OpenMode::PermanentlyClosed},
      {R"({"open_type": "AlwaysOpen"})", OpenMode::AlwaysOpen},
      {R"({"open_type": "scheduled"})", OpenMode::AlwaysOpen},
      {R"({"open_type": 3})", OpenMode::AlwaysOpen},
      {"{}", OpenMode::AlwaysOpen},
      {"null", OpenMode::AlwaysOpen},
  };
  // open_type must match a mode name exactly, case included. Any other string, a non-string, a
  // missing member or a null document gives AlwaysOpen.
  for (const auto& c : cases)
    EXPECT_EQ(OmniParser::parseOpenHours(json(c.json)).mode, c.mode) << c.json;
}

TEST(Metadata, OpenPeriodsAreKeptOnlyWhenComplete) {
  // Builds a document with one period whose open and close values are spliced in as raw JSON text.
  const auto period = [](const char* open, const char* close) {
    return std::string(R"({"open_type": "AlwaysOpen", "open_periods": [{"open": )") + open +
           R"(, "close": )" + close + "}]}";
  };
  const char* nineAm = R"({"day": 0, "time": {"hour": 9, "minute": 0}})";
  const struct {
    std::string json;
    std::vector<OpenPeriod> periods;
  } cases[] = {
      {period(nineAm, R"({"day": 0, "time": {"hour": 17, "minute": 30}})"), {{0, 9, 0, 0, 17, 30}}},
      {period(nineAm, R"({"day": 6, "time": {"hour": 24, "minute": 0}})"), {{0, 9, 0, 6, 24, 0}}},
      {period(nineAm, R"({"day": 0, "time": {"hour": 17, "minute": 60}})"), {}},
      {period(nineAm, R"({"day": 7, "time": {"hour": 17, "minute": 0}})"), {}},
      {period(nineAm, R"({"day": 0})"), {}},
      {period(nineAm, R"({"day": 0, "time": "17:00"})"), {}},
      {period(nineAm, R"({"day": 256, "time": {"hour": 17, "minute": 0}})"), {{0, 9, 0, 0, 17, 0}}},
      {period(nineAm, R"({"day": 1.0, "time": {"hour": 17, "minute": 0}})"), {}},
      {period(nineAm, "null"), {}},
      {R"({"open_periods": [{"open": {"day": 1, "time": {"hour": 8, "minute": 5}}}, 5]})", {}},
      {R"({"open_periods": {"open": {}}})", {}},
  };
  for (const auto& c : cases) {
    // A period needs both ends, each with an integer day and a time object. Day 7, minute 60, a
    // fractional day, a string time or a null close drops it, while hour 24 with minute 0 is kept.
    // Non-object entries and an open_periods object give no periods.
    EXPECT_EQ(OmniParser::parseOpenHours(json(c.json)).periods, c.periods) << c.json;
  }
}

TEST(Metadata, TextsWithBadUtf8AreRepaired) {
  const auto metadata = metadataOf("{\"phone\": \"1\xC3\", \"k\xFF\": [\"\xE2\x82\"]}");
  ASSERT_TRUE(metadata);
  // Each bad sequence becomes the UTF-8 replacement character, in values, in keys and inside the
  // JSON text kept in data.
  EXPECT_EQ(metadata->phone, "1\xEF\xBF\xBD");
  EXPECT_EQ(
      metadata->data,
      (std::unordered_map<std::string, std::string>{{"k\xEF\xBF\xBD", "[\"\xEF\xBF\xBD\"]"}}));
}

}  // namespace
}  // namespace lumora::search::parser
