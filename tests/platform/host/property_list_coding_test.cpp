// Stored forms checked against an independent reader and writer (Python's
// plistlib), the decoder's error kinds and coding paths, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string_view>

#include "lumora/platform/host/platform_value_coding.hpp"
#include "tests/platform/host/crafted_property_lists.hpp"
#include "tests/platform/host/host_test_support.hpp"

namespace lumora::host {
namespace {

// Defaulted equality lets a decoded `Place` be compared with the expected one in a single check.
struct Opening {
  DateComponents start;
  DateComponents end;
  bool operator==(const Opening&) const = default;
};

// A record shaped like the public layer's: required and optional keys, lists,
// nested records and every platform value with a stored form.
struct Place {
  std::string id;
  std::string name;
  // Stored as a two-element list, longitude first: `{52.5, 13.25}` is written as 13.25 then 52.5,
  // and replacing 13.25 by 13 changes `longitude`.
  LocationCoordinate2D coordinate;
  // An empty but present address is written as an empty string; only `nullopt` leaves the key out.
  std::optional<std::string> address;
  std::optional<Date> created;
  std::optional<DurationMeasurement> estimatedTime;
  std::optional<Url> website;
  std::optional<Size> photoSize;
  std::vector<Opening> hours;
  std::vector<std::string> categories;
  bool operator==(const Place&) const = default;
};

// Keys spelled one after another in one buffer, so that each is given at
// the address of the one before.
struct KeysFromOneBuffer {
  // How many keys the encoder writes, each holding its own position as value.
  int count;
};

}  // namespace

// Encode-only coding that overwrites one `key` string for every call, so the keyed encoder must
// not depend on that storage after `encode` returns, or the 40 keys checked below would not stay
// distinct.
template <>
struct Coding<KeysFromOneBuffer> {
  static void encode(const Encoder& encoder, const KeysFromOneBuffer& value) {
    auto keyed = encoder.keyed();
    std::string key;
    for (int i = 0; i < value.count; ++i) {
      // i = 0 gives "k0", i = 7 gives "k0+", i = 15 gives "k1++"; remainder and quotient by 7
      // together fix i, so every key differs.
      key = "k" + std::to_string(i % 7) + std::string(static_cast<size_t>(i) / 7, '+');
      keyed.encode(key, i);
    }
  }
};

template <>
struct Coding<Opening> {
  static void encode(const Encoder& encoder, const Opening& value) {
    auto keyed = encoder.keyed();
    keyed.encode("start", value.start);
    keyed.encode("end", value.end);
  }
  // A missing "start" or "end" fails with KeyNotFound at that key, which the error cases see as
  // "hours.Index 0.start".
  static Opening decode(const Decoder& decoder) {
    auto keyed = decoder.keyed();
    return {keyed.decode<DateComponents>("start"), keyed.decode<DateComponents>("end")};
  }
};

template <>
struct Coding<Place> {
  // Required members are written even when empty or zero; optional ones go through
  // `encodeIfPresent` and leave no key when unset, as the minimal place in the first check shows.
  static void encode(const Encoder& encoder, const Place& value) {
    auto keyed = encoder.keyed();
    keyed.encode("id", value.id);
    keyed.encode("name", value.name);
    keyed.encode("coordinate", value.coordinate);
    keyed.encodeIfPresent("address", value.address);
    keyed.encodeIfPresent("created", value.created);
    keyed.encodeIfPresent("estimatedTime", value.estimatedTime);
    keyed.encodeIfPresent("website", value.website);
    keyed.encodeIfPresent("photoSize", value.photoSize);
    keyed.encode("hours", value.hours);
    keyed.encode("categories", value.categories);
  }
  // Only the keys asked for are read, so a stored form with extra keys still decodes; the first
  // key that fails ends decoding with its path.
  static Place decode(const Decoder& decoder) {
    auto keyed = decoder.keyed();
    Place place;
    place.id = keyed.decode<std::string>("id");
    place.name = keyed.decode<std::string>("name");
    place.coordinate = keyed.decode<LocationCoordinate2D>("coordinate");
    place.address = keyed.decodeIfPresent<std::string>("address");
    place.created = keyed.decodeIfPresent<Date>("created");
    place.estimatedTime = keyed.decodeIfPresent<DurationMeasurement>("estimatedTime");
    place.website = keyed.decodeIfPresent<Url>("website");
    place.photoSize = keyed.decodeIfPresent<Size>("photoSize");
    place.hours = keyed.decode<std::vector<Opening>>("hours");
    place.categories = keyed.decode<std::vector<std::string>>("categories");
    return place;
  }
};

namespace {

using test::chainedArrays;
using test::oracleDump;
using test::oracleWrite;
using test::TempFolder;
using namespace std::string_literals;

// Weekly opening time in the Gregorian calendar; its stored form carries the calendar name and a
// first weekday of 1 beside weekday, hour and minute.
DateComponents weekly(int weekday, int hour, int minute) {
  return {Calendar::gregorian(), weekday, hour, minute};
}

// Every field is set, with edge values: an empty address, a date with a quarter-second fraction,
// non-ASCII text and a second opening with almost nothing in it.
Place fullPlace() {
  Place place;
  place.id = "p1";
  place.name = "Caf\u00e9 \u6771\u4eac";
  place.coordinate = {52.5, 13.25};
  place.address = "";
  place.created = Date::fromSecondsSince1970(1765705807).addingSeconds(0.25);
  // Stored in seconds: 2 minutes appear as the real 120.0.
  place.estimatedTime = DurationMeasurement(2, DurationUnit::Minutes);
  place.website = Url::fromString("https://example.com/a?b=c");
  place.photoSize = Size{640, 480.5};
  // `{std::nullopt, 7, std::nullopt, 5}` leaves calendar and hour unset, so only "minute" and
  // "weekday" are stored; the default end is stored as an empty dictionary.
  place.hours = {{weekly(2, 9, 0), weekly(2, 17, 30)}, {{std::nullopt, 7, std::nullopt, 5}, {}}};
  place.categories = {"cafe", "food"};
  return place;
}

// The tagged JSON that plistlib reads from `fullPlace()`.
constexpr const char* kFullPlaceStored =
    R"({"dict": {"address": {"string": ""}, "categories": {"array": [{"string": "cafe"}, )"
    R"({"string": "food"}]}, "coordinate": {"array": [{"real": 13.25}, {"real": 52.5}]}, )"
    R"("created": {"date": "2025-12-14T09:50:07.250000"}, "estimatedTime": {"real": 120.0}, )"
    R"("hours": {"array": [{"dict": {"end": {"dict": {"calendar": {"string": "gregorian"}, )"
    R"("firstWeekday": {"int": 1}, "hour": {"int": 17}, "minute": {"int": 30}, )"
    R"("weekday": {"int": 2}}}, "start": {"dict": {"calendar": {"string": "gregorian"}, )"
    R"("firstWeekday": {"int": 1}, "hour": {"int": 9}, "minute": {"int": 0}, )"
    R"("weekday": {"int": 2}}}}}, {"dict": {"end": {"dict": {}}, "start": {"dict": )"
    R"({"minute": {"int": 5}, "weekday": {"int": 7}}}}}]}, "id": {"string": "p1"}, )"
    R"("name": {"string": "Caf\u00e9 \u6771\u4eac"}, "photoSize": {"array": [{"real": 640.0}, )"
    R"({"real": 480.5}]}, "website": {"string": "https://example.com/a?b=c"}}})";

// Encodes, writes, and lets plistlib dump the file as tagged JSON, which must equal the stored
// form character for character.
TEST(PropertyListCodingTest, StoredFormsReadByPlistlib) {
  TempFolder folder;
  const auto file = folder.path() / "full.bplist";
  auto bytes = PropertyListEncoder::encode(fullPlace());
  ASSERT_TRUE(bytes) << bytes.error().description();
  test::writeFile(file, *bytes);
  EXPECT_EQ(oracleDump(file), kFullPlaceStored);

  Place minimal;
  minimal.id = "p2";
  // A list at the root holding a place with only an id: required members appear with their
  // defaults (empty name and lists, coordinate 0, 0) and no optional key is present.
  auto minimalBytes = PropertyListEncoder::encode(std::vector<Place>{minimal});
  ASSERT_TRUE(minimalBytes);
  test::writeFile(file, *minimalBytes);
  EXPECT_EQ(oracleDump(file),
            R"({"array": [{"dict": {"categories": {"array": []}, "coordinate": {"array": )"
            R"([{"real": 0.0}, {"real": 0.0}]}, "hours": {"array": []}, "id": {"string": "p2"}, )"
            R"("name": {"string": ""}}}]})");
}

TEST(PropertyListCodingTest, ReadsWhatPlistlibWrote) {
  TempFolder folder;
  const auto file = folder.path() / "from-python.bplist";
  // The stored form plus an unknown key; whole numbers where reals are kept.
  std::string spec = kFullPlaceStored;
  // An unknown key the decoder must pass over.
  spec.insert(spec.find("\"id\""), R"("futureField": {"array": [{"int": 1}]}, )");
  // `{"real": 13.25}` is 15 characters; the integer 13 put in its place must still decode into the
  // real-valued longitude.
  spec.replace(spec.find(R"({"real": 13.25})"), 15, R"({"int": 13})");
  oracleWrite({{file, spec}});
  auto decoded = PropertyListDecoder::decode<Place>(test::readFile(file));
  ASSERT_TRUE(decoded) << decoded.error().description();
  Place expected = fullPlace();
  expected.coordinate.longitude = 13;
  EXPECT_EQ(*decoded, expected);
}

// Date components as other writers store them, without a first weekday:
// read so, and written back as they were read, no value added.
TEST(PropertyListCodingTest, DateComponentsWithoutFirstWeekdayAreWrittenBackAsRead) {
  TempFolder folder;
  const auto file = folder.path() / "from-python.bplist";
  std::string spec = kFullPlaceStored;
  const std::string firstWeekday = R"("firstWeekday": {"int": 1}, )";
  // Erases every occurrence, searching again from the start after each removal.
  for (size_t at; (at = spec.find(firstWeekday)) != std::string::npos;)
    spec.erase(at, firstWeekday.size());
  oracleWrite({{file, spec}});
  auto decoded = PropertyListDecoder::decode<Place>(test::readFile(file));
  ASSERT_TRUE(decoded) << decoded.error().description();
  Place expected = fullPlace();
  // Only components that have a calendar lose the first weekday; the second opening's start and
  // end have none.
  for (auto& period : expected.hours)
    for (auto* at : {&period.start, &period.end})
      if (at->calendar) at->calendar->firstWeekday.reset();
  EXPECT_EQ(*decoded, expected);
  // Encoding what was read and dumping it again must give the edited form, so writing adds no
  // default first weekday.
  test::writeFile(file, PropertyListEncoder::encode(*decoded).value());
  EXPECT_EQ(oracleDump(file), spec);
}

struct ErrorCase {
  const char* what;
  // Replaces the first occurrence of `from` in the stored full place by `to`.
  const char* from;
  const char* to;
  // TypeMismatch where the stored kind is wrong, DataCorrupted where the kind fits but the value
  // cannot be used, KeyNotFound or ValueNotFound where a key or list element is missing.
  DecodingError::Kind kind;
  // As `describePath` renders it: keys joined by dots, list positions as "Index n".
  const char* path;
};

TEST(PropertyListCodingTest, DecodingErrorsCarryKindAndPath) {
  using Kind = DecodingError::Kind;
  const ErrorCase cases[] = {
      {"required key missing", R"("id": {"string": "p1"}, )", "", Kind::KeyNotFound, "id"},
      {"text holds a number", R"({"string": "p1"})", R"({"int": 1})", Kind::TypeMismatch, "id"},
      {"coordinate too short", R"([{"real": 13.25}, {"real": 52.5}])", R"([{"real": 13.25}])",
       Kind::ValueNotFound, "coordinate.Index 1"},
      {"coordinate not a list", R"({"array": [{"real": 13.25}, {"real": 52.5}]})",
       R"({"dict": {}})", Kind::TypeMismatch, "coordinate"},
      {"nested key missing", R"("start": {"dict": {"calendar")", R"("begin": {"dict": {"calendar")",
       Kind::KeyNotFound, "hours.Index 0.start"},
      {"unknown calendar", R"({"string": "gregorian"})", R"({"string": "buddhist"})",
       Kind::DataCorrupted, "hours.Index 0.end.calendar"},
      {"fractional hour", R"("hour": {"int": 17})", R"("hour": {"real": 1.5})", Kind::DataCorrupted,
       "hours.Index 0.end.hour"},
      {"hour beyond int", R"("hour": {"int": 17})", R"("hour": {"int": 1099511627776})",
       Kind::DataCorrupted, "hours.Index 0.end.hour"},
      {"weekday as text", R"("weekday": {"int": 7})", R"("weekday": {"string": "7"})",
       Kind::TypeMismatch, "hours.Index 1.start.weekday"},
      {"invalid URL", R"({"string": "https://example.com/a?b=c"})", R"({"string": "not a url"})",
       Kind::DataCorrupted, "website"},
      {"date as text", R"({"date": "2025-12-14T09:50:07.250000"})", R"({"string": "today"})",
       Kind::TypeMismatch, "created"},
      {"duration as text", R"({"real": 120.0})", R"({"string": "2 min"})", Kind::TypeMismatch,
       "estimatedTime"},
      {"list element of another kind", R"({"string": "food"})", R"({"bool": true})",
       Kind::TypeMismatch, "categories.Index 1"},
      {"size not a list", R"([{"real": 640.0}, {"real": 480.5}])", R"([])", Kind::ValueNotFound,
       "photoSize.Index 0"},
  };
  TempFolder folder;
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (const auto& c : cases) {
    std::string spec = kFullPlaceStored;
    // Only the first occurrence is replaced, so "hour" 17 edits the end of the first opening and
    // "weekday" 7 the start of the second.
    const size_t at = spec.find(c.from);
    // An absent `from` would leave the file unedited and the case meaningless, so the test stops
    // here.
    ASSERT_NE(at, std::string::npos) << c.what;
    spec.replace(at, std::strlen(c.from), c.to);
    // Files are named by case position, so `files[i]` belongs to `cases[i]`.
    files.emplace_back(folder.path() / ("case" + std::to_string(files.size()) + ".bplist"), spec);
  }
  // One plistlib run writes all the edited files.
  oracleWrite(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    auto decoded = PropertyListDecoder::decode<Place>(test::readFile(files[i].first));
    // If a file decodes, ASSERT ends the whole test, not just this case.
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, c.kind) << decoded.error().description();
    EXPECT_EQ(describePath(decoded.error().codingPath), c.path);
  }
}

// A decoder keeps its place by value: made from a container that is gone,
// below a root given a path of its own, or deeper than places kept inline,
// it still names where it stands.
TEST(PropertyListCodingTest, DecodersOutlivingTheirContainersNameTheirPlace) {
  // Twelve levels, more than the decoder keeps inline.
  constexpr int kDepth = 12;
  PropertyListValue deep(int64_t{1});
  for (int i = 0; i < kDepth; ++i)
    deep = PropertyListArray{deep};
  PropertyListDictionary inner;
  inner.set("list", PropertyListArray{1});
  PropertyListDictionary root;
  root.set("a", inner);
  root.set("deep", deep);
  const PropertyListValue tree(root);
  std::string deepPath = "deep";
  for (int i = 0; i < kDepth; ++i)
    deepPath += ".Index 0";

  struct Case {
    const char* what;
    std::function<void()> decode;
    std::string path;
  };
  const Case cases[] = {
      {"keyed from a temporary",
       [&] {
         // The `Decoder` temporary is gone by the next line, yet `nested` must still name "a" in
         // its path.
         auto nested = Decoder(tree, {}).keyed().nestedKeyed("a");
         nested.decode<int>("missing");
       },
       "a.missing"},
      {"unkeyed from temporaries",
       [&] {
         // The list holds the integer 1, so decoding text fails at its first element.
         auto list = Decoder(tree, {}).keyed().nestedKeyed("a").nestedUnkeyed("list");
         list.decode<std::string>();
       },
       "a.list.Index 0"},
      {"value from a temporary",
       [&] {
         // The decoder for "list" holds an array, so asking it for a keyed container fails at
         // "a.list".
         auto value = Decoder(tree, {}).keyed().nestedKeyed("a").decoderFor("list");
         value.keyed();
       },
       "a.list"},
      {"below a given path",
       [&] {
         // The path given to the root decoder prefixes every path below it.
         auto nested =
             Decoder(tree, {CodingKey::key("file"), CodingKey::index(3)}).keyed().nestedKeyed("a");
         nested.decode<bool>("list");
       },
       "file.Index 3.a.list"},
      {"deeper than inline",
       [&] {
         // This call plus the 11 in the loop reach the innermost array, whose integer fails as
         // text at the twelfth "Index 0".
         auto level = Decoder(tree, {}).keyed().nestedUnkeyed("deep");
         for (int i = 1; i < kDepth; ++i)
           level = level.nestedUnkeyed();
         level.decode<std::string>();
       },
       deepPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.decode();
      // Reached only if decoding returned; an exception other than DecodingError escapes the loop
      // and fails the test.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(describePath(error.codingPath), c.path) << error.description();
    }
  }
}

TEST(PropertyListCodingTest, RootOfAnotherKindIsATypeMismatch) {
  // A list of text decoded as a Place fails at the root, with an empty path and exactly this
  // message.
  auto bytes = PropertyListEncoder::encode(std::vector<std::string>{"a"});
  ASSERT_TRUE(bytes);
  auto decoded = PropertyListDecoder::decode<Place>(*bytes);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, DecodingError::Kind::TypeMismatch);
  EXPECT_TRUE(decoded.error().codingPath.empty());
  EXPECT_EQ(decoded.error().debugDescription,
            "Expected to decode Dictionary but found an array instead.");
}

TEST(PropertyListCodingTest, ValueTreesRoundTripThroughTheBinaryFormat) {
  PropertyListDictionary nested;
  nested.set("empty", PropertyListDictionary{});
  nested.set("list", PropertyListArray{PropertyListValue(false), PropertyListValue("")});
  // Extremes of each kind: both int64 limits, infinity, text outside the Basic Multilingual Plane,
  // dates on either side of the reference instant with fractional seconds, bytes 0 and 255, and a
  // dictionary holding an empty dictionary and a list.
  const PropertyListValue values[] = {
      PropertyListValue(true),
      PropertyListValue(int64_t{0}),
      PropertyListValue(std::numeric_limits<int64_t>::min()),
      PropertyListValue(std::numeric_limits<int64_t>::max()),
      PropertyListValue(-1.5),
      PropertyListValue(std::numeric_limits<double>::infinity()),
      PropertyListValue("ascii"),
      PropertyListValue("\u00fcber \U0001F600"),
      PropertyListValue(Date::fromMicrosecondsSinceReference(-1'500'000)),
      PropertyListValue(Date::fromMicrosecondsSinceReference(-500'000)),
      PropertyListValue(Date::fromMicrosecondsSinceReference(1'234'567)),
      PropertyListValue(Date::fromSecondsSince1970(1765705807).addingSeconds(0.000001)),
      PropertyListValue(PropertyListData{0, 1, 255}),
      PropertyListValue(std::move(nested)),
  };
  for (const auto& value : values) {
    // Each value is written inside a one-element list, and the list read back must equal it.
    PropertyListArray wrapper{value};
    auto bytes = property_list::writeBinary(PropertyListValue(wrapper));
    ASSERT_TRUE(bytes);
    auto back = property_list::readBinary(*bytes);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, PropertyListValue(wrapper));
  }
}

TEST(PropertyListCodingTest, DatesAroundTheReferenceDateAsPlistlibSeesThem) {
  TempFolder folder;
  const auto file = folder.path() / "dates.bplist";
  // -1.5 s, -0.5 s and +0.123456 s from the reference instant; plistlib shows the negative ones
  // 1.5 s and 0.5 s earlier, so no fraction is rounded toward the reference.
  const PropertyListArray dates{Date::fromMicrosecondsSinceReference(-1'500'000),
                                Date::fromMicrosecondsSinceReference(-500'000),
                                Date::fromMicrosecondsSinceReference(123'456)};
  test::writeFile(file, *property_list::writeBinary(PropertyListValue(dates)));
  EXPECT_EQ(oracleDump(file),
            R"({"array": [{"date": "2000-12-31T23:59:58.500000"}, )"
            R"({"date": "2000-12-31T23:59:59.500000"}, {"date": "2001-01-01T00:00:00.123456"}]})");
}

TEST(PropertyListCodingTest, EncoderRefusesWhatTheFormatCannotHold) {
  // Beyond 9e12 seconds from 2001 a reader takes no date.
  const auto farDate = [](int64_t micros) {
    return PropertyListEncoder::encode(Date::fromMicrosecondsSinceReference(micros));
  };
  // 9e18 µs is exactly 9e12 s and is accepted; one microsecond more is refused, and the int64
  // minimum lies beyond -9e12 s.
  EXPECT_TRUE(farDate(9'000'000'000'000'000'000));
  EXPECT_TRUE(farDate(-9'000'000'000'000'000'000));
  EXPECT_FALSE(farDate(9'000'000'000'000'000'001));
  EXPECT_FALSE(farDate(std::numeric_limits<int64_t>::min()));
}

// Dates, however far from 2001, as a real that reads back as the date:
// every microsecond within 2^33 s (272 years), whole seconds always; a date
// read from any real is written back as one that reads as the same date.
// plistlib sees them.
TEST(PropertyListCodingTest, DatesFarFromTheReferenceDateRoundTrip) {
  constexpr int64_t kMicros = 1'000'000;
  // The third date is one microsecond inside -2^33 s; the last two sit at -9e12 s and one second
  // inside 9e12 s.
  const Date dates[] = {
      Date::fromSecondsSince1970(4'102'444'800).addingSeconds(0.123456),   // 2100
      Date::fromSecondsSince1970(-2'208'988'800).addingSeconds(0.654321),  // 1900
      Date::fromMicrosecondsSinceReference(-8'589'934'592 * kMicros + 1),
      Date::fromMicrosecondsSinceReference(-9'000'000'000'000 * kMicros),
      Date::fromMicrosecondsSinceReference(8'999'999'999'999 * kMicros),
  };
  for (const Date date : dates) {
    SCOPED_TRACE(date.microsecondsSinceReference());
    const auto bytes = PropertyListEncoder::encode(std::vector<Date>{date});
    ASSERT_TRUE(bytes) << bytes.error().description();
    EXPECT_EQ(PropertyListDecoder::decode<std::vector<Date>>(*bytes).value().at(0), date);
  }
  // A fixed seed makes the 2000 rounds the same on every run.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    // The top 53 bits scaled by 2^-53 give a uniform value in [0, 1); times 1.8e13 minus 9e12
    // spreads it over [-9e12, 9e12) seconds.
    const double seconds = std::ldexp(static_cast<double>(random() >> 11), -53) * 1.8e13 - 9e12;
    std::vector<uint8_t> date{0x33};
    // The leading byte followed by the eight big-endian bytes of `seconds`, read from a crafted
    // one-element list, so the reader sees an arbitrary real rather than one the writer chose.
    test::putBigEndian(date, std::bit_cast<uint64_t>(seconds), 8);
    const auto read = property_list::readBinary(test::craftedList({{0xA1, 1}, date}));
    ASSERT_TRUE(read) << seconds;
    // Writing what was read and reading it again must give the same date, whether or not the real
    // was a whole microsecond.
    const auto again = property_list::readBinary(property_list::writeBinary(*read).value());
    ASSERT_TRUE(again) << seconds;
    EXPECT_EQ(*again, *read) << seconds;
    constexpr int64_t kExactMicros = (int64_t{1} << 33) * kMicros;
    // A microsecond count in [-2^33 s, 2^33 s), where every microsecond must survive writing and
    // reading exactly.
    const auto micros = static_cast<int64_t>(random() % (2 * kExactMicros)) - kExactMicros;
    const PropertyListValue exact(Date::fromMicrosecondsSinceReference(micros));
    EXPECT_EQ(property_list::readBinary(*property_list::writeBinary(PropertyListArray{exact})),
              PropertyListValue(PropertyListArray{exact}))
        << micros;
  }
  TempFolder folder;
  const auto file = folder.path() / "dates.bplist";
  // plistlib must show the first two dates with their microsecond fractions intact.
  test::writeFile(file, *property_list::writeBinary(PropertyListArray{
                            PropertyListValue(dates[0]), PropertyListValue(dates[1])}));
  EXPECT_EQ(oracleDump(file), R"({"array": [{"date": "2100-01-01T00:00:00.123456"}, )"
                              R"({"date": "1900-01-01T00:00:00.654321"}]})");
}

// Text with NUL is kept; text that is not UTF-8, in values and keys alike,
// is written with U+FFFD for each bad byte, and the encoder says where.
TEST(PropertyListCodingTest, TextIsKeptOrRepairedNeverRefused) {
  // The length argument keeps the NUL and the text after it.
  const std::string nul("nul \0 inside", 12);
  // The `s` suffix keeps the trailing NUL in the second text.
  const auto withNul = PropertyListEncoder::encode(std::vector<std::string>{nul, "\u00e9\0"s});
  ASSERT_TRUE(withNul) << withNul.error().description();
  EXPECT_EQ(PropertyListDecoder::decode<std::vector<std::string>>(*withNul).value(),
            (std::vector<std::string>{nul, "\u00e9\0"s}));
  TempFolder folder;
  const auto file = folder.path() / "nul.bplist";
  test::writeFile(file, *withNul);
  EXPECT_EQ(oracleDump(file),
            R"({"array": [{"string": "nul \u0000 inside"}, {"string": "\u00e9\u0000"}]})");

  // Bytes that are not UTF-8 in a value, in a key, and as an encoded surrogate.
  const std::vector<std::map<std::string, std::string>> records{
      {{"name", "Caf\xE9"}, {"ok", "fine"}},
      {{"bad \xFF key", "lone \xED\xA0\x80 surrogate"}},
  };
  const auto encoding = PropertyListEncoder::encodeEach(records);
  ASSERT_TRUE(encoding) << encoding.error().description();
  // Repair alone leaves no element out.
  EXPECT_TRUE(encoding->leftOut.empty());
  std::vector<std::string> repaired;
  for (const auto& [index, path] : encoding->repairedTexts)
    repaired.push_back(std::to_string(index) + " " + describePath(path));
  // Each entry is the element index and the path of the repaired text; in the second element both
  // the key and its value are repaired, and both entries name the repaired key.
  EXPECT_EQ(repaired, (std::vector<std::string>{"0 Index 0.name", "1 Index 1.bad \uFFFD key",
                                                "1 Index 1.bad \uFFFD key"}));
  const auto back =
      PropertyListDecoder::decode<std::vector<std::map<std::string, std::string>>>(encoding->bytes);
  ASSERT_TRUE(back) << back.error().description();
  // One U+FFFD per bad byte: the three-byte surrogate becomes three.
  EXPECT_EQ(*back, (std::vector<std::map<std::string, std::string>>{
                       {{"name", "Caf\uFFFD"}, {"ok", "fine"}},
                       {{"bad \uFFFD key", "lone \uFFFD\uFFFD\uFFFD surrogate"}}}));
}

// One element that cannot be encoded is left out, named by its position;
// the others are written.
TEST(PropertyListCodingTest, EachElementIsEncodedOnItsOwn) {
  // The second list holds a date far past what can be written, so only that element fails.
  const std::vector<std::vector<Date>> lists{
      {Date::fromSecondsSince1970(0)},
      {Date::fromSecondsSince1970(1), Date::fromMicrosecondsSinceReference(INT64_MAX)},
      {Date::fromSecondsSince1970(2)},
  };
  const auto encoding = PropertyListEncoder::encodeEach(lists);
  ASSERT_TRUE(encoding) << encoding.error().description();
  ASSERT_EQ(encoding->leftOut.size(), 1u);
  // `leftOut` pairs the element's position with its error, whose path reaches the date inside it.
  EXPECT_EQ(encoding->leftOut[0].first, 1u);
  EXPECT_EQ(describePath(encoding->leftOut[0].second.codingPath), "Index 1.Index 1");
  EXPECT_EQ(PropertyListDecoder::decode<std::vector<std::vector<Date>>>(encoding->bytes).value(),
            (std::vector<std::vector<Date>>{lists[0], lists[2]}));

  // At and just past what a reader takes of one element: its values (a
  // dictionary counts itself, each key and each value) and its nesting (the
  // list is one level more). What is written is read back.
  const auto entries = [](size_t count) {
    std::vector<PropertyListDictionary::Entry> entries;
    for (size_t i = 0; i < count; ++i)
      entries.emplace_back("k" + std::to_string(i), PropertyListValue(static_cast<int64_t>(i)));
    return PropertyListValue(PropertyListDictionary::fromEntries(std::move(entries)));
  };
  const auto nested = [](size_t levels) {
    PropertyListValue value(int64_t{1});
    for (size_t i = 0; i < levels; ++i)
      value = PropertyListValue(PropertyListArray{std::move(value)});
    return value;
  };
  // A dictionary counts one value for itself and two per entry, so n entries take 1 + 2n values;
  // with a limit of 11, 5 entries fit and 6 would need 13.
  const size_t mostEntries = (property_list::kMaxElementValues - 1) / 2;
  const struct {
    const char* what;
    PropertyListValue element;
    std::string leftOutBecause;
  } cases[] = {
      {"most values", entries(mostEntries), ""},
      {"one value more", entries(mostEntries + 1), "values, more than a property list reader"},
      {"deepest", nested(property_list::kMaxDepth - 1), ""},
      {"one level more", nested(property_list::kMaxDepth), "Nested deeper than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The element sits between two texts, so a refusal shows as position 1 alone missing.
    const std::vector<PropertyListValue> list{PropertyListValue("a"), c.element,
                                              PropertyListValue("b")};
    const auto each = PropertyListEncoder::encodeEach(list);
    ASSERT_TRUE(each) << each.error().description();
    auto expected = list;
    if (c.leftOutBecause.empty()) {
      EXPECT_TRUE(each->leftOut.empty());
    } else {
      ASSERT_EQ(each->leftOut.size(), 1u);
      EXPECT_EQ(each->leftOut[0].first, 1u);
      EXPECT_EQ(describePath(each->leftOut[0].second.codingPath), "Index 1");
      // The reason is matched by a fragment of the debug description.
      EXPECT_NE(each->leftOut[0].second.debugDescription.find(c.leftOutBecause), std::string::npos)
          << each->leftOut[0].second.debugDescription;
      expected.erase(expected.begin() + 1);
    }
    // Whatever was left out, the bytes written still decode.
    const auto back = PropertyListDecoder::decode<std::vector<PropertyListValue>>(each->bytes);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(*back, expected);
  }
}

// Repair never makes two keys of one dictionary one, whichever comes first:
// the element is left out rather than lose a value.
TEST(PropertyListCodingTest, KeysThatRepairWouldMergeLeaveTheirElementOut) {
  using Map = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Map element;
    std::string mergedKey;
  } cases[] = {
      {"two bad bytes", {{"a\xE9", "1"}, {"a\xE8", "2"}}, "a\uFFFD"},
      {"a bad byte, then U+FFFD", {{"a\xE9", "1"}, {"a\uFFFD", "2"}}, "a\uFFFD"},
      {"U+FFFD, then a bad byte", {{"a\uFFFD", "1"}, {"a\xFF", "2"}}, "a\uFFFD"},
      {"apart after repair", {{"a\xE9", "1"}, {"b\xE9", "2"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Neighbours "before" and "after" show that only the colliding element is dropped.
    const std::vector<Map> list{{{"k", "before"}}, c.element, {{"k", "after"}}};
    const auto each = PropertyListEncoder::encodeEach(list);
    ASSERT_TRUE(each) << each.error().description();
    const auto back = PropertyListDecoder::decode<std::vector<Map>>(each->bytes).value();
    // Keys that stay distinct after repair keep the element, both keys repaired.
    if (c.mergedKey.empty()) {
      EXPECT_TRUE(each->leftOut.empty());
      ASSERT_EQ(back.size(), 3u);
      EXPECT_EQ(back[1], (Map{{"a\uFFFD", "1"}, {"b\uFFFD", "2"}}));
      continue;
    }
    ASSERT_EQ(each->leftOut.size(), 1u);
    // The description gives the kind, the path down to the merged key, and the reason.
    EXPECT_EQ(each->leftOut[0].second.description(),
              "invalidValue at Index 1." + c.mergedKey +
                  ": Keys that differ only in bytes that are not UTF-8 would become one: a value "
                  "would be lost.");
    // Repairs of an element left out are not reported.
    EXPECT_TRUE(each->repairedTexts.empty());
    EXPECT_EQ(back, (std::vector<Map>{list[0], list[2]}));
  }
}

TEST(PropertyListCodingTest, NumbersConvertOnlyWhenExact) {
  // A real becomes an integer only when whole and in range, and an integer becomes a real. 256
  // exceeds `uint8_t`, -1 is negative, NaN has no integer value, 9.3e18 is above the int64
  // maximum, and an integer never becomes a bool.
  EXPECT_EQ(*PropertyListDecoder::decodeValue<int>(PropertyListValue(3.0)), 3);
  EXPECT_EQ(*PropertyListDecoder::decodeValue<double>(PropertyListValue(int64_t{3})), 3.0);
  EXPECT_FALSE(PropertyListDecoder::decodeValue<uint8_t>(PropertyListValue(int64_t{256})));
  EXPECT_FALSE(PropertyListDecoder::decodeValue<uint32_t>(PropertyListValue(int64_t{-1})));
  EXPECT_FALSE(PropertyListDecoder::decodeValue<int>(PropertyListValue(std::nan(""))));
  EXPECT_FALSE(PropertyListDecoder::decodeValue<int64_t>(PropertyListValue(9.3e18)));
  EXPECT_FALSE(PropertyListDecoder::decodeValue<bool>(PropertyListValue(int64_t{1})));

  // Unsigned numbers past the signed range are written as other writers
  // write them, and read back only into a type that holds them.
  const std::vector<uint64_t> unsignedNumbers{1, uint64_t{1} << 63, UINT64_MAX};
  const auto encoded = PropertyListEncoder::encode(unsignedNumbers);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*PropertyListDecoder::decode<std::vector<uint64_t>>(*encoded), unsignedNumbers);
  // 2^63 does not fit int64, so decoding the list as signed fails.
  EXPECT_FALSE(PropertyListDecoder::decode<std::vector<int64_t>>(*encoded));
  EXPECT_FALSE(PropertyListDecoder::decodeValue<uint32_t>(PropertyListValue(UINT64_MAX)));
}

TEST(PropertyListCodingTest, HostileFilesGiveDataCorrupted) {
  auto hugeCount = chainedArrays(1, 1);
  hugeCount[8] = 0xAF;  // count follows: a 4-byte integer 0x7FFFFFFF
  hugeCount.insert(hugeCount.begin() + 9, {0x12, 0x7F, 0xFF, 0xFF, 0xFF});
  // An ASCII string object holding bytes above 127.
  auto notAscii = *property_list::writeBinary(PropertyListArray{PropertyListValue("abcd")});
  // The bytes of "abcd" are found in the written file and overwritten in place with four bytes
  // above 127, keeping every length and offset.
  const std::string_view abcd = "abcd";
  std::copy_n("\x98\x90\x8a\x8a", 4,
              std::search(notAscii.begin(), notAscii.end(), abcd.begin(), abcd.end()));
  // These include nesting 100000 deep, sharing that expands to 2^40 leaves, a cycle, and 100000
  // references to one 1024-byte text, about 100 MB once expanded; every case must be refused as
  // DataCorrupted.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"header only", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
      {"deep nesting", chainedArrays(100'000, 1)},
      {"shared arrays doubling 40 times", chainedArrays(40, 2)},
      {"cycle", chainedArrays(3, 1, true)},
      {"count beyond the data", hugeCount},
      {"string not ASCII", notAscii},
      {"many references to one long text",
       test::referencesToOneText(100'000, std::string(1024, 't'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = PropertyListDecoder::decode<PropertyListValue>(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, DecodingError::Kind::DataCorrupted);
  }
  auto truncated = *PropertyListEncoder::encode(fullPlace());
  // Prefixes of a valid file of 0, 7, 14 … bytes, each short of the full length, must all fail.
  for (size_t size = 0; size < truncated.size(); size += 7) {
    std::vector<uint8_t> part(truncated.begin(), truncated.begin() + size);
    EXPECT_FALSE(PropertyListDecoder::decode<Place>(part)) << size;
  }
}

TEST(PropertyListCodingTest, ModerateNestingAndSharingStillRead) {
  // 200 levels are within what the reader takes.
  EXPECT_TRUE(PropertyListDecoder::decode<PropertyListValue>(chainedArrays(200, 1)));
  // Ten levels of two-element arrays; following the last element at each level must end at the
  // integer 1.
  auto shared = PropertyListDecoder::decode<PropertyListValue>(chainedArrays(10, 2));
  ASSERT_TRUE(shared);
  const PropertyListValue* level = &*shared;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(level->get<PropertyListArray>()->size(), 2u);
    level = &level->get<PropertyListArray>()->back();
  }
  EXPECT_EQ(*level, PropertyListValue(int64_t{1}));
}

// A hundred thousand references to one text are read; what the reader's
// ceilings allow, the writer's check lets through, and the reverse.
TEST(PropertyListCodingTest, ManyReferencesToOneTextAreRead) {
  // 100000 references to one short text read as 100000 equal elements.
  const auto bytes = test::referencesToOneText(100'000, "Berlin");
  auto decoded = property_list::readBinary(bytes);
  ASSERT_TRUE(decoded);
  const auto* items = decoded->get<PropertyListArray>();
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), 100'000u);
  EXPECT_EQ(items->back(), PropertyListValue("Berlin"));
  // `whyNotReadBack` gives no reason for these bytes, matching the read above, and "too much text"
  // for the 1024-byte version that the hostile-file check sees refused.
  EXPECT_EQ(property_list::whyNotReadBack(bytes), std::nullopt);
  EXPECT_EQ(
      property_list::whyNotReadBack(test::referencesToOneText(100'000, std::string(1024, 't'))),
      "too much text");
}

TEST(PropertyListCodingTest, XmlIsReadOnlyWhereAsked) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                          R"(<key>a</key><integer>5</integer></dict></plist>)";
  const std::span bytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
  // The binary reader refuses XML; `read` accepts it as well.
  EXPECT_FALSE(property_list::readBinary(bytes));
  auto read = property_list::read(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->get<PropertyListDictionary>()->find("a"), PropertyListValue(int64_t{5}));

  std::string deep = "<plist version=\"1.0\">";
  // 100000 unclosed arrays must not read.
  for (int i = 0; i < 100'000; ++i)
    deep += "<array>";
  auto deepRead =
      property_list::read(std::span(reinterpret_cast<const uint8_t*>(deep.data()), deep.size()));
  EXPECT_FALSE(deepRead);
}

TEST(PropertyListCodingTest, EncoderKeepsTheLastValueOfAKey) {
  // Encoding into an `EncodingNode` builds the value tree directly; `finish()` returns what has
  // been encoded so far and may be called again.
  EncodingNode root;
  Encoder encoder(root);
  auto keyed = encoder.keyed();
  keyed.encode("k", 1);
  // Encoding the same key again replaces its value, even with one of another kind.
  keyed.encode("k", std::string("two"));
  EXPECT_EQ(*root.finish().get<PropertyListDictionary>()->find("k"), PropertyListValue("two"));
  // Asking again for the keyed container continues the same dictionary.
  encoder.keyed().encode("other", true);
  EXPECT_EQ(root.finish().get<PropertyListDictionary>()->size(), 2u);
}

TEST(PropertyListCodingTest, KeysGivenAtOneAddressStayApart) {
  // 40 keys: "k0" to "k6", then each again with one more "+" per round of seven.
  const KeysFromOneBuffer value{40};
  PropertyListDictionary expected;
  for (int i = 0; i < value.count; ++i)
    expected.set("k" + std::to_string(i % 7) + std::string(static_cast<size_t>(i) / 7, '+'), i);
  const auto bytes = PropertyListEncoder::encode(value);
  ASSERT_TRUE(bytes);
  // The binary form and the tree from `encodeValue` must both hold exactly these keys.
  EXPECT_EQ(*property_list::readBinary(*bytes), PropertyListValue(expected));
  EXPECT_EQ(*PropertyListEncoder::encodeValue(value), PropertyListValue(expected));
}

// The encoder reuses its memory and tables from one file to the next on a
// thread: keys and texts of a new file land where those of the last one were.
TEST(PropertyListCodingTest, SuccessiveFilesShareNothing) {
  // Texts come back in other places: the values "one" and "two" swap keys, "alpha" and "gamma"
  // return with new values, one file is empty, and the last uses one text as both key and value.
  const std::vector<std::map<std::string, std::string>> files = {
      {{"alpha", "one"}, {"beta", "two"}},
      {{"gamma", "two"}, {"delta", "one"}},
      {{"alpha", "six"}, {"gamma", "ten"}},
      {},
      {{"alpha", "alpha"}}};
  for (const auto& file : files) {
    const auto bytes = PropertyListEncoder::encode(file);
    ASSERT_TRUE(bytes);
    const auto read = PropertyListDecoder::decode<std::map<std::string, std::string>>(*bytes);
    ASSERT_TRUE(read);
    // Each file must read back as itself, holding nothing from the file before.
    EXPECT_EQ(*read, file);
  }
}

}  // namespace
}  // namespace lumora::host
