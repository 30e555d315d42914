// Stored forms of the public values, checked by an independent reader and
// writer (Python's plistlib): what we write reads as the documented form,
// what plistlib writes reads back, and every malformed file gives the
// platform's decoding error with its coding path, never a crash.
#include <gtest/gtest.h>

#include <functional>

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/bounding_box.hpp"
#include "lumora/api/values/dovu.hpp"
#include "lumora/api/values/dump_description.hpp"
#include "lumora/api/values/route.hpp"
#include "lumora/api/values/search_request_options.hpp"
#include "lumora/api/values/search_result_accuracy.hpp"
#include "lumora/api/values/search_result_metadata.hpp"
#include "lumora/api/values/search_result_type.hpp"
#include "lumora/api/values/task_values.hpp"
#include "tests/api/values/core_answer_builder.hpp"
#include "tests/platform/host/host_test_support.hpp"

namespace LumoraSearch {
namespace {

using lumora::host::DecodingError;
using lumora::host::PropertyListDecoder;
using lumora::host::PropertyListEncoder;
using Kind = DecodingError::Kind;

// One file holding a value of every type with a stored form.
struct StoredValues {
  // One field of each stored type. The defaulted == lets a full round trip be checked with a
  // single comparison.
  Address address;
  SearchResultMetadata metadata;
  SearchSuggestType suggestType = SearchSuggestType::POI();
  SearchResultType resultType = SearchResultType::POI();
  SearchResultAccuracy accuracy = SearchResultAccuracy::rooftop;
  RoutablePoint routablePoint;
  BoundingBox boundingBox{{0, 0}, {0, 0}};
  Route route{{}};
  SearchRequestOptions searchRequest{"", std::nullopt};
  Dovu icon = Dovu::bankJp;
  AddressAutofill::AddressComponent::Kind kind = AddressAutofill::AddressComponent::Kind::country;

  bool operator==(const StoredValues&) const = default;
};

}  // namespace
}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::StoredValues> {
  // Each field is written under its own key, and decode must read back the very same key names.
  static void encode(const Encoder& encoder, const LumoraSearch::StoredValues& v) {
    auto keyed = encoder.keyed();
    keyed.encode("address", v.address);
    keyed.encode("metadata", v.metadata);
    keyed.encode("suggestType", v.suggestType);
    keyed.encode("resultType", v.resultType);
    keyed.encode("accuracy", v.accuracy);
    keyed.encode("routablePoint", v.routablePoint);
    keyed.encode("boundingBox", v.boundingBox);
    keyed.encode("route", v.route);
    keyed.encode("searchRequest", v.searchRequest);
    keyed.encode("icon", v.icon);
    keyed.encode("kind", v.kind);
  }
  static LumoraSearch::StoredValues decode(const Decoder& decoder) {
    using namespace LumoraSearch;
    auto keyed = decoder.keyed();
    StoredValues v;
    v.address = keyed.decode<Address>("address");
    v.metadata = keyed.decode<SearchResultMetadata>("metadata");
    v.suggestType = keyed.decode<SearchSuggestType>("suggestType");
    v.resultType = keyed.decode<SearchResultType>("resultType");
    v.accuracy = keyed.decode<SearchResultAccuracy>("accuracy");
    v.routablePoint = keyed.decode<RoutablePoint>("routablePoint");
    v.boundingBox = keyed.decode<BoundingBox>("boundingBox");
    v.route = keyed.decode<Route>("route");
    v.searchRequest = keyed.decode<SearchRequestOptions>("searchRequest");
    v.icon = keyed.decode<Dovu>("icon");
    v.kind = keyed.decode<AddressAutofill::AddressComponent::Kind>("kind");
    return v;
  }
};

namespace LumoraSearch {
namespace {

namespace host_test = lumora::host::test;

// The empty house number checks that empty strings are kept. The first other image is replaced by
// one sized image with no URL, which the expected dump shows with no url key.
StoredValues fullValues() {
  StoredValues v;
  v.address.houseNumber = "";
  v.address.place = "Berlin";
  v.address.country = "Germany";
  v.metadata = SearchResultMetadata::fromCore(*test::fullCoreResult(1).metadata);
  v.metadata.otherImages->front() = Image({SizedImage{std::nullopt, {1, 2}}});
  // A suggest type with two address subtypes, and a result type with an empty list, written as an
  // empty array.
  v.suggestType = SearchSuggestType::address({SearchAddressType::street, SearchAddressType::place});
  v.resultType = SearchResultType::address({});
  v.routablePoint = {{48.85, 2.35}, "gate"};
  v.boundingBox = BoundingBox({1, 2}, {3, 4});
  v.route = Route({{10, 20}, {30, 40}});
  v.searchRequest = SearchRequestOptions("caf\u00e9", Coordinate{52.5, 13.25});
  return v;
}

// Builds the dumped form of a weekly date-components dictionary for the gregorian calendar with
// firstWeekday 1. Keys appear sorted, as in the oracle's output.
std::string weekly(int weekday, int hour, int minute) {
  return R"({"dict": {"calendar": {"string": "gregorian"}, "firstWeekday": {"int": 1}, "hour": )"
         R"({"int": )" +
         std::to_string(hour) + R"(}, "minute": {"int": )" + std::to_string(minute) +
         R"(}, "weekday": {"int": )" + std::to_string(weekday) + "}}}";
}

// Encodes the full values, has plistlib read the written file and dump it as tagged JSON, then
// decodes our own bytes and compares them with the originals.
TEST(StoredFormsTest, WrittenFormsAsPlistlibReadsThem) {
  host_test::TempFolder folder;
  const auto file = folder.path() / "values.bplist";
  const auto bytes = PropertyListEncoder::encode(fullValues());
  ASSERT_TRUE(bytes) << bytes.error().description();
  host_test::writeFile(file, *bytes);
  const std::string expected =
      R"({"dict": {"accuracy": {"string": "rooftop"}, )"
      R"("address": {"dict": {"country": {"string": "Germany"}, "houseNumber": {"string": ""}, )"
      R"("place": {"string": "Berlin"}}}, )"
      R"("boundingBox": {"dict": {"northEastCodable": {"array": [{"real": 4.0}, {"real": 3.0}]}, )"
      R"("southWestCodable": {"array": [{"real": 2.0}, {"real": 1.0}]}}}, )"
      R"("icon": {"string": "bank-JP"}, "kind": {"string": "country"}, )"
      R"("metadata": {"dict": {"averageRating": {"real": 4.5}, )"
      R"("data": {"dict": {"iso_3166_1": {"string": "DE"}, "iso_3166_2": {"string": "DE-BE"}, )"
      R"("phone": {"string": "+49 30 1234567"}}}, )"
      R"("openHours": {"dict": {"scheduled": {"array": [{"dict": {"end": )" +
      weekly(2, 18, 0) + R"(, "start": )" + weekly(2, 8, 0) + R"(}}, {"dict": {"end": )" +
      weekly(7, 14, 0) + R"(, "start": )" + weekly(7, 9, 30) +
      R"(}}]}}}, "otherImages": {"array": [{"dict": {"sizes": {"array": [{"dict": )"
      R"({"size": {"array": [{"real": 1.0}, {"real": 2.0}]}}}]}}}]}, )"
      R"("phone": {"string": "+49 30 1234567"}, )"
      R"("primaryImage": {"dict": {"sizes": {"array": [{"dict": {"size": {"array": )"
      R"([{"real": 64.0}, {"real": 64.0}]}, "url": {"string": "https://example.com/s.jpg"}}}, )"
      R"({"dict": {"size": {"array": [{"real": 640.0}, {"real": 480.0}]}, )"
      R"("url": {"string": "https://example.com/l.jpg"}}}]}}}, "reviewCount": {"int": 42}, )"
      R"("website": {"string": "https://example.com/cafe"}}}, )"
      R"("resultType": {"dict": {"address": {"array": []}}}, )"
      R"("routablePoint": {"dict": {"name": {"string": "gate"}, "pointCodable": {"array": )"
      R"([{"real": 2.35}, {"real": 48.85}]}}}, )"
      R"("route": {"dict": {"coordinatesCodable": {"array": [{"array": [{"real": 20.0}, )"
      R"({"real": 10.0}]}, {"array": [{"real": 40.0}, {"real": 30.0}]}]}}}, )"
      R"("searchRequest": {"dict": {"proximityCodable": {"array": [{"real": 13.25}, )"
      R"({"real": 52.5}]}, "query": {"string": "caf\u00e9"}}}, )"
      R"("suggestType": {"dict": {"address": {"array": [{"string": "street"}, )"
      R"({"string": "place"}]}}}}})";
  // Core periods with weekdays 0 and 5 come out as 2 and 7, and every coordinate pair is written
  // longitude first.
  EXPECT_EQ(host_test::oracleDump(file), expected);
  const auto back = PropertyListDecoder::decode<StoredValues>(*bytes);
  ASSERT_TRUE(back) << back.error().description();
  EXPECT_EQ(*back, fullValues());
}

// A file plistlib wrote, and what our decoder makes of it.
struct ReadCase {
  const char* name;
  std::string spec;
  std::function<std::optional<DecodingError>(std::span<const uint8_t>)> decode;
  std::optional<Kind> kind;  // nothing: reads
  std::string path;
  std::string description = "";
};

// Wraps decoding as a given type into one signature, returning the decoding error or running the
// optional check on the decoded value.
template <typename T>
std::function<std::optional<DecodingError>(std::span<const uint8_t>)> as(
    std::function<void(const T&)> check = {}) {
  return [check](std::span<const uint8_t> bytes) -> std::optional<DecodingError> {
    auto value = PropertyListDecoder::decode<T>(bytes);
    if (!value) return value.error();
    if (check) check(*value);
    return std::nullopt;
  };
}

TEST(StoredFormsTest, FilesWrittenByPlistlibReadBackOrFailWithTheirPath) {
  const std::vector<ReadCase> cases = {
      {"poi false is still poi", R"({"dict": {"poi": {"bool": false}, "x": {"int": 1}}})",
       as<SearchSuggestType>([](const auto& v) { EXPECT_EQ(v, SearchSuggestType::POI()); }),
       std::nullopt, ""},
      {"suggest type without a known key", R"({"dict": {"other": {"bool": true}}})",
       as<SearchSuggestType>(), Kind::DataCorrupted, "", "Unabled to decode enum."},
      {"result type empty", R"({"dict": {}})", as<SearchResultType>(), Kind::DataCorrupted, "",
       "Unabled to decode enum."},
      {"unknown address subtype",
       R"({"dict": {"address": {"array": [{"string": "street"}, {"string": "Street"}]}}})",
       as<SearchSuggestType>(), Kind::DataCorrupted, "address.Index 1"},
      {"opening hours false", R"({"dict": {"alwaysOpened": {"bool": false}}})", as<OpenHours>(),
       Kind::DataCorrupted, "alwaysOpened", "Unabled to decode enum."},
      {"opening hours text", R"({"dict": {"permanentlyClosed": {"string": "yes"}}})",
       as<OpenHours>(), Kind::TypeMismatch, "permanentlyClosed"},
      {"opening hours empty schedule", R"({"dict": {"scheduled": {"array": []}}})",
       as<OpenHours>([](const auto& v) { EXPECT_EQ(v, OpenHours::scheduled({})); }), std::nullopt,
       ""},
      {"period without end",
       R"({"dict": {"scheduled": {"array": [{"dict": {"start": )" + weekly(2, 9, 0) + "}}]}}}",
       as<OpenHours>(), Kind::KeyNotFound, "scheduled.Index 0.end"},
      {"metadata without data", R"({"dict": {"phone": {"string": "1"}}})",
       as<SearchResultMetadata>(), Kind::KeyNotFound, "data"},
      {"metadata with data only and extra keys",
       R"({"dict": {"data": {"dict": {}}, "future": {"int": 3}}})",
       as<SearchResultMetadata>([](const auto& v) { EXPECT_EQ(v, SearchResultMetadata{}); }),
       std::nullopt, ""},
      {"metadata data not texts", R"({"dict": {"data": {"dict": {"a": {"int": 1}}}}})",
       as<SearchResultMetadata>(), Kind::TypeMismatch, "data.a"},
      {"sized image without size",
       R"({"dict": {"data": {"dict": {}}, "primaryImage": {"dict": {"sizes": {"array": )"
       R"([{"dict": {"url": {"string": "https://a.b/c"}}}]}}}}})",
       as<SearchResultMetadata>(), Kind::KeyNotFound, "primaryImage.sizes.Index 0.size"},
      {"address with a number", R"({"dict": {"street": {"int": 5}}})", as<Address>(),
       Kind::TypeMismatch, "street"},
      {"address unknown keys ignored", R"({"dict": {"place": {"string": "X"}, "zip": {"int": 1}}})",
       as<Address>([](const auto& v) { EXPECT_EQ(v.place, "X"); }), std::nullopt, ""},
      {"coordinate of one number",
       R"({"dict": {"name": {"string": "n"}, "pointCodable": {"array": [{"real": 1.0}]}}})",
       as<RoutablePoint>(), Kind::ValueNotFound, "pointCodable.Index 1"},
      {"coordinate of three numbers",
       R"({"dict": {"name": {"string": "n"}, "pointCodable": {"array": [{"real": 1.0}, )"
       R"({"real": 2.0}, {"real": 3.0}]}}})",
       as<RoutablePoint>([](const auto& v) {
         EXPECT_EQ(v.point, (Coordinate{2, 1}));
       }),
       std::nullopt, ""},
      {"routable point without name",
       R"({"dict": {"pointCodable": {"array": [{"real": 1.0}, {"real": 2.0}]}}})",
       as<RoutablePoint>(), Kind::KeyNotFound, "name"},
      {"box without north-east",
       R"({"dict": {"southWestCodable": {"array": [{"real": 1.0}, {"real": 2.0}]}}})",
       as<BoundingBox>(), Kind::KeyNotFound, "northEastCodable"},
      {"route as a list", R"({"array": []})", as<Route>(), Kind::TypeMismatch, ""},
      {"request without query", R"({"dict": {}})", as<SearchRequestOptions>(), Kind::KeyNotFound,
       "query"},
      {"unknown icon", R"({"string": "Bank"})", as<Dovu>(), Kind::DataCorrupted, ""},
      {"last icon", R"({"string": "zoo"})", as<Dovu>([](auto v) { EXPECT_EQ(v, Dovu::zoo); }),
       std::nullopt, ""},
      {"unknown accuracy", R"({"string": "exact"})", as<SearchResultAccuracy>(),
       Kind::DataCorrupted, ""},
      {"unknown component kind", R"({"string": "zip"})",
       as<AddressAutofill::AddressComponent::Kind>(), Kind::DataCorrupted, ""},
      {"review count out of range",
       R"({"dict": {"data": {"dict": {}}, "reviewCount": {"real": 1e300}}})",
       as<SearchResultMetadata>(), Kind::DataCorrupted, "reviewCount"},
  };
  host_test::TempFolder folder;
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  for (size_t i = 0; i < cases.size(); ++i)
    files.emplace_back(folder.path() / ("case" + std::to_string(i) + ".bplist"), cases[i].spec);
  // All inputs are written in a single oracle call, and each one is then read back by its index.
  host_test::oracleWrite(files);
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto bytes = host_test::readFile(files[i].first);
    ASSERT_FALSE(bytes.empty());
    const auto error = c.decode(bytes);
    // Whether an error occurred must match whether the case expects one. The message shows the
    // error or says the file read.
    ASSERT_EQ(error.has_value(), c.kind.has_value())
        << (error ? error->description() : std::string("read"));
    if (!error) continue;
    EXPECT_EQ(error->kind, *c.kind) << error->description();
    EXPECT_EQ(lumora::host::describePath(error->codingPath), c.path) << error->description();
    if (!c.description.empty()) {
      EXPECT_EQ(error->debugDescription, c.description);
    }
  }
}

TEST(StoredFormsTest, HugeAndDeepInputsFailWithoutCrashing) {
  // Lists nested where a route is expected, and a route of a million
  // numbers, written by plistlib.
  std::string deep = R"({"array": []})";
  // Wraps an empty array in 200 more arrays, so a route finds lists where it expects its keyed
  // form.
  for (int i = 0; i < 200; ++i)
    deep = R"({"array": [)" + deep + "]}";
  std::string many = R"({"dict": {"coordinatesCodable": {"array": [)";
  for (int i = 0; i < 1000000; ++i)
    many += i ? R"(, {"real": 1.5})" : R"({"real": 1.5})";
  many += "]}}}";
  host_test::TempFolder folder;
  const auto deepFile = folder.path() / "deep.bplist";
  const auto manyFile = folder.path() / "many.bplist";
  host_test::oracleWrite({{deepFile, deep}, {manyFile, many}});
  const auto deepRead = PropertyListDecoder::decode<Route>(host_test::readFile(deepFile));
  ASSERT_FALSE(deepRead);
  EXPECT_EQ(deepRead.error().kind, Kind::TypeMismatch);
  const auto manyRead = PropertyListDecoder::decode<Route>(host_test::readFile(manyFile));
  ASSERT_FALSE(manyRead);
  // Read whole, as the file is far below the size cap, then refused where a
  // number stands for a coordinate pair.
  EXPECT_EQ(manyRead.error().kind, Kind::TypeMismatch);
  // Ten bytes, too short to hold a binary property list's 32-byte trailer, must be refused as a
  // value rather than crash.
  const std::vector<uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xff, 0xff};
  EXPECT_FALSE(PropertyListDecoder::decode<StoredValues>(garbage));
}

}  // namespace
}  // namespace LumoraSearch

namespace LumoraSearch {
namespace {

TEST(DumpDescriptionTest, ShowsEveryStoredFieldNested) {
  Address address;
  address.houseNumber = "12b";
  address.street = "Main \"Street\"";
  const std::string dump = dumpDescription(std::vector<Address>{address, Address{}});
  // rfind with a start of 0 tests a prefix: the dump opens with the element count, and each
  // nesting level indents by two more spaces.
  EXPECT_EQ(dump.rfind("▿ 2 elements\n  ▿ ", 0), 0u) << dump;
  EXPECT_NE(dump.find("    - houseNumber: \"12b\"\n"), std::string::npos) << dump;
  // String values are quoted, and their inner quotes are escaped with backslashes.
  EXPECT_NE(dump.find("    - street: \"Main \\\"Street\\\"\"\n"), std::string::npos) << dump;
  EXPECT_EQ(dumpTree(lumora::host::PropertyListValue(2.5)), "- 2.5\n");
}

}  // namespace
}  // namespace LumoraSearch
