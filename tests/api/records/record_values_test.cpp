// Favorite and history records as values: how they are built from results,
// compare and hash, how their stored forms read with an independent reader
// (plistlib) and fail to read; and how any record becomes a core user record
// and reaches a core layer through the interactor.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "lumora/api/records/core_user_record.hpp"
#include "lumora/api/records/records_provider_interactor_native_core.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"
#include "tests/api/records/records_test_support.hpp"

namespace LumoraSearch {
namespace {

using lumora::host::PropertyListDecoder;
using lumora::host::PropertyListDictionary;
using lumora::host::PropertyListEncoder;
using lumora::host::PropertyListValue;
using test::historyRecord;

// The keys of the stored form of `value` as plistlib reads it, and the tree.
template <typename T>
nlohmann::json oracleRead(const T& value) {
  // The encoder's bytes are written to a file so that plistlib reads exactly what the encoder
  // produced; its JSON dump keeps each value tagged by kind, as in {"dict": {...}} or {"int": 2}.
  lumora::host::test::TempFolder temp;
  const auto file = temp.path() / "value.bplist";
  lumora::host::test::writeFile(file, PropertyListEncoder::encode(value).value());
  return nlohmann::json::parse(lumora::host::test::oracleDump(file));
}

// Only the top level's keys are collected, and at() throws if the stored form is not a dictionary,
// so a non-dictionary fails the test rather than yielding an empty set.
std::set<std::string> keysOf(const nlohmann::json& tagged) {
  std::set<std::string> keys;
  for (const auto& [key, value] : tagged.at("dict").items())
    keys.insert(key);
  return keys;
}

// Only 0, 1 and 2 name a type; both neighbours outside that range, 3 and -1, must give nullopt
// rather than clamp to the nearest type.
TEST(HistoryRecordTest, HistoryTypeRawValues) {
  using Type = HistoryRecord::HistoryType;
  const std::vector<std::pair<int64_t, std::optional<Type>>> cases = {{0, Type::result},
                                                                      {1, Type::query},
                                                                      {2, Type::category},
                                                                      {3, std::nullopt},
                                                                      {-1, std::nullopt}};
  for (const auto& [raw, expected] : cases)
    EXPECT_EQ(HistoryRecord::historyTypeFromRawValue(raw), expected) << raw;
}

// Building a history record from another result keeps its identity, coordinate, categories and
// request, but the icon name is replaced by a fixed text and the estimated time and extra tokens
// are dropped.
TEST(HistoryRecordTest, FromSearchResultKeepsItsOwnIconAndDropsTimes) {
  auto favorite = test::favoriteRecord("fav-1", "Home");
  favorite.setIconName("star");
  favorite.setEstimatedTime(lumora::host::DurationMeasurement::seconds(90));
  favorite.setAdditionalTokens(TextSet{"home"});
  const auto when = lumora::host::Date::fromSecondsSince1970(1'765'000'000);
  const HistoryRecord record(HistoryRecord::HistoryType::query, favorite, when);

  EXPECT_EQ(record.iconName(), "history icon");
  EXPECT_EQ(record.estimatedTime(), std::nullopt);
  EXPECT_EQ(record.additionalTokens(), std::nullopt);
  EXPECT_EQ(record.id(), "fav-1");
  EXPECT_EQ(record.coordinate(), favorite.coordinate());
  EXPECT_EQ(record.timestamp(), when);
  EXPECT_EQ(record.historyType(), HistoryRecord::HistoryType::query);
  EXPECT_EQ(record.categories(), favorite.categories());
  EXPECT_EQ(record.searchRequest(), favorite.searchRequest());
  // The description is derived from the address in its medium format, so it disappears as soon as
  // the address is cleared.
  EXPECT_EQ(record.descriptionText(), favorite.address()->formattedAddress(Address::medium));

  auto withoutAddress = record;
  withoutAddress.setAddress(std::nullopt);
  EXPECT_EQ(withoutAddress.descriptionText(), std::nullopt);
}

// Icon names are matched exactly: "Cafe" differs from "cafe" only in case and still finds no icon.
TEST(FavoriteRecordTest, FromSearchResultTakesTheIconByExactName) {
  auto source = test::favoriteRecord("x", "Source");
  const std::vector<std::pair<OptionalText, std::optional<Dovu>>> cases = {
      {"cafe", Dovu::cafe},
      {"Cafe", std::nullopt},
      {"no such icon", std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [iconName, icon] : cases) {
    source.setIconName(iconName);
    const FavoriteRecord favorite(std::nullopt, "Mine", source);
    EXPECT_EQ(favorite.icon(), icon);
    // The favorite keeps the looked-up icon, never the source's icon name, so iconName stays empty
    // in every case.
    EXPECT_EQ(favorite.iconName(), std::nullopt);
    EXPECT_EQ(favorite.name(), "Mine");
  }
  // With no id given, each favorite gets a fresh upper-case UUID, so two built from the same
  // source still differ.
  const FavoriteRecord first(std::nullopt, "A", source), second(std::nullopt, "A", source);
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(first.id(), uuid)) << first.id();
  EXPECT_NE(first.id(), second.id());
}

// The precomposed "é" and "e" plus a combining accent are canonically equivalent, so records
// differing only in that form, and in the order of their token set, must compare equal and hash
// alike.
TEST(HistoryRecordTest, EqualityAndHashing) {
  auto a = historyRecord(1), b = historyRecord(1);
  a.setAdditionalTokens(TextSet{"x", "caf\u00e9"});
  b.setAdditionalTokens(TextSet{"cafe\u0301", "x"});
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<HistoryRecord>{}(a), std::hash<HistoryRecord>{}(b));

  const auto base = historyRecord(1);
  const HistoryRecord later(HistoryRecord::HistoryType::result, base,
                            base.timestamp().addingSeconds(1));
  // Equality covers the timestamp and the icon name: a one-second shift or a cleared icon name
  // makes the records differ.
  EXPECT_FALSE(base == later);
  auto noIcon = base;
  noIcon.setIconName(std::nullopt);
  EXPECT_FALSE(base == noIcon);
}

// Copies share their fields (a provider hands out every record): each
// change to one copy, or to the record, leaves every other as it was; a
// record moved from keeps its value.
TEST(RecordValueTest, ChangesToACopyLeaveTheOthersAsTheyWere) {
  const auto history = historyRecord(1);
  const std::function<void(HistoryRecord&)> historyChanges[] = {
      [](HistoryRecord& r) { r.setIconName("changed"); },
      [](HistoryRecord& r) { r.setMetadata(std::nullopt); },
      [](HistoryRecord& r) { r.setAddress(std::nullopt); },
      [](HistoryRecord& r) { r.setAdditionalTokens(TextSet{"x"}); },
      [](HistoryRecord& r) { r.setCategories(std::nullopt); },
      [](HistoryRecord& r) { r.setRoutablePoints(std::nullopt); },
      [](HistoryRecord& r) { r.setEstimatedTime(lumora::host::DurationMeasurement::seconds(5)); },
  };
  // `other` is copied from `copy` before the change, so it checks that changing one copy does not
  // reach a copy made from it.
  for (const auto& change : historyChanges) {
    auto copy = history;
    const auto other = copy;
    change(copy);
    EXPECT_NE(copy, history);
    EXPECT_EQ(other, historyRecord(1));
    EXPECT_EQ(history, historyRecord(1));
  }
  auto changedAddress = history;
  changedAddress.setAddress(test::berlinAddress("99"));
  EXPECT_NE(changedAddress.descriptionText(), history.descriptionText());

  const auto favorite = test::favoriteRecord("fav", "Home");
  const std::function<void(FavoriteRecord&)> favoriteChanges[] = {
      [](FavoriteRecord& r) { r.setName("Work"); },
      [](FavoriteRecord& r) { r.setMatchingName("work"); },
      [](FavoriteRecord& r) { r.setIcon(std::nullopt); },
      [](FavoriteRecord& r) { r.setType(SearchResultType::address({})); },
      [](FavoriteRecord& r) { r.setMetadata(test::cafeMetadata()); },
  };
  for (const auto& change : favoriteChanges) {
    auto copy = favorite;
    change(copy);
    EXPECT_NE(copy, favorite);
    EXPECT_EQ(favorite, test::favoriteRecord("fav", "Home"));
  }
  // After the move the source must still equal the favorite, so a moved-from record keeps its
  // value.
  auto moved = favorite;
  const auto taken = std::move(moved);
  EXPECT_EQ(moved, favorite);
  EXPECT_EQ(taken, favorite);
}

// Absent optional fields must leave no key at all; only the listed required keys may remain.
TEST(RecordStoredFormTest, KeysAsPlistlibReadsThem) {
  auto minimal = HistoryRecord("h", "Name", std::nullopt, std::nullopt, std::nullopt,
                               Coordinate{1, 2}, lumora::host::Date::fromSecondsSince1970(0),
                               HistoryRecord::HistoryType::category, SearchResultType::POI(),
                               std::nullopt, std::nullopt, std::nullopt,
                               SearchRequestOptions("q", std::nullopt), std::nullopt);
  const std::set<std::string> required = {"id",          "name", "coordinateCodable", "timestamp",
                                          "historyType", "type", "searchRequest"};
  auto withIcon = required;
  withIcon.insert("iconName");
  // The constructor gives even this minimal record an icon name, so iconName is stored until it is
  // cleared.
  EXPECT_EQ(keysOf(oracleRead(minimal)), withIcon);
  minimal.setIconName(std::nullopt);
  const auto tree = oracleRead(minimal);
  EXPECT_EQ(keysOf(tree), required);
  // Coordinate{1, 2} is stored as the array [2.0, 1.0], second component first.
  EXPECT_EQ(tree["dict"]["coordinateCodable"],
            nlohmann::json::parse(R"({"array":[{"real":2.0},{"real":1.0}]})"));
  // The history type is stored as its raw number: category is 2, matching the raw-value table
  // above.
  EXPECT_EQ(tree["dict"]["historyType"], nlohmann::json::parse(R"({"int":2})"));
  EXPECT_EQ(tree["dict"]["timestamp"],
            nlohmann::json::parse(R"({"date":"1970-01-01T00:00:00.000000"})"));

  auto full = historyRecord(7);
  full.setEstimatedTime(lumora::host::DurationMeasurement::seconds(60));
  full.setAdditionalTokens(TextSet{"w"});
  // With every optional field set, a history record stores 17 keys; a favorite stores 10 by
  // default and 16 with all of its optionals set.
  EXPECT_EQ(keysOf(oracleRead(full)).size(), 17u);

  auto favorite = test::favoriteRecord("f", "Fav");
  EXPECT_EQ(
      keysOf(oracleRead(favorite)),
      (std::set<std::string>{"id", "name", "coordinateCodable", "address", "icon", "serverIndex",
                             "accuracy", "categories", "type", "searchRequest"}));
  favorite.setIconName("star");
  favorite.setAdditionalTokens(TextSet{"a"});
  favorite.setEstimatedTime(lumora::host::DurationMeasurement::seconds(5));
  favorite.setMatchingName("m");
  favorite.setRoutablePoints(std::vector<RoutablePoint>{});
  favorite.setMetadata(test::cafeMetadata());
  EXPECT_EQ(keysOf(oracleRead(favorite)).size(), 16u);
  // The favorite's icon is stored as its name, "cafe", not as a number.
  EXPECT_EQ(oracleRead(favorite)["dict"]["icon"], nlohmann::json::parse(R"({"string":"cafe"})"));
}

// Encoding and then decoding must give back an equal record, including the fractional duration and
// the token set.
TEST(RecordStoredFormTest, RoundTrips) {
  auto history = historyRecord(3);
  history.setEstimatedTime(lumora::host::DurationMeasurement::seconds(12.5));
  history.setAdditionalTokens(TextSet{"one", "two"});
  EXPECT_EQ(PropertyListDecoder::decode<HistoryRecord>(PropertyListEncoder::encode(history).value())
                .value(),
            history);
  auto favorite = test::favoriteRecord("f", "Fav");
  favorite.setIconName("star");
  favorite.setAdditionalTokens(TextSet{"w"});
  EXPECT_EQ(
      PropertyListDecoder::decode<FavoriteRecord>(PropertyListEncoder::encode(favorite).value())
          .value(),
      favorite);
}

// Each case edits a valid stored record; nothing means it must still read.
TEST(RecordStoredFormTest, ReadingFailsOnMissingRequiredKeysAndWrongKinds) {
  // Each case names the edit, applies it to a stored dictionary, and states whether reading must
  // still succeed.
  struct Case {
    const char* what;
    std::function<void(PropertyListDictionary&)> edit;
    bool reads;
  };
  const std::vector<Case> cases = {
      {"historyType 3", [](auto& d) { d.set("historyType", 3); }, false},
      {"historyType -1", [](auto& d) { d.set("historyType", -1); }, false},
      {"no searchRequest", [](auto& d) { d.erase("searchRequest"); }, false},
      {"no timestamp", [](auto& d) { d.erase("timestamp"); }, false},
      {"coordinate as text", [](auto& d) { d.set("coordinateCodable", "1,2"); }, false},
      {"one-number coordinate",
       [](auto& d) {
         d.set("coordinateCodable",
               lumora::host::PropertyListArray{lumora::host::PropertyListValue(1.0)});
       },
       false},
      {"categories as text", [](auto& d) { d.set("categories", "cafe"); }, false},
      {"proximity of texts",
       [](auto& d) {
         PropertyListDictionary request;
         request.set("query", "q");
         request.set("proximityCodable", lumora::host::PropertyListArray{"a", "b"});
         d.set("searchRequest", request);
       },
       false},
      {"no iconName", [](auto& d) { d.erase("iconName"); }, true},
      {"unknown key", [](auto& d) { d.set("extra", 1); }, true},
  };
  // The valid tree is copied for each case, so edits never pile up from one case into the next.
  const auto valid = PropertyListEncoder::encodeValue(historyRecord(1)).value();
  for (const auto& c : cases) {
    auto tree = valid;
    // The top level of an encoded record is a dictionary, so get<PropertyListDictionary>() is
    // dereferenced without a check.
    c.edit(*tree.get<PropertyListDictionary>());
    const auto read = PropertyListDecoder::decodeValue<HistoryRecord>(tree);
    EXPECT_EQ(read.hasValue(), c.reads) << c.what;
    // Only the missing-iconName case checks a decoded field: a missing optional key must read as
    // nullopt.
    if (c.reads && std::string(c.what) == "no iconName") {
      EXPECT_EQ(read->iconName(), std::nullopt);
    }
  }
  // The type key is required for favorites too; removing it must fail the read.
  auto favorite = PropertyListEncoder::encodeValue(test::favoriteRecord("f", "F")).value();
  favorite.get<PropertyListDictionary>()->erase("type");
  EXPECT_FALSE(PropertyListDecoder::decodeValue<FavoriteRecord>(favorite).hasValue());
}

// The index words come from the extra tokens plus the address's house number, street and city;
// postcode and country add none.
TEST(CoreUserRecordTest, IndexWordsCentreAndAddress) {
  struct Case {
    const char* what;
    std::optional<Address> address;
    std::optional<TextSet> tokens;
    std::set<std::string> words;
  };
  Address postcodeOnly;
  postcodeOnly.postcode = "10117";
  postcodeOnly.country = "Germany";
  Address emptyStreet;
  emptyStreet.street = "";
  const std::vector<Case> cases = {
      {"no address", std::nullopt, TextSet{"home", "work"}, {"home", "work"}},
      {"street among the tokens",
       test::berlinAddress("5"),
       TextSet{"Unter den Linden"},
       {"5", "Unter den Linden", "Berlin"}},
      {"postcode and country only", postcodeOnly, std::nullopt, {}},
      {"empty street counts", emptyStreet, std::nullopt, {""}},
  };
  for (const auto& c : cases) {
    auto record = test::favoriteRecord("f", "Name");
    record.setAddress(c.address);
    record.setAdditionalTokens(c.tokens);
    const auto core = toCoreUserRecord(record);
    // Every case must produce a token list, even one with no words.
    ASSERT_TRUE(core.indexTokens) << c.what;
    EXPECT_EQ(std::set<std::string>(core.indexTokens->begin(), core.indexTokens->end()), c.words)
        << c.what;
    // The set comparison alone would hide duplicates, so the vector's size must also match the
    // number of distinct words.
    EXPECT_EQ(core.indexTokens->size(), c.words.size()) << c.what;
    EXPECT_EQ(core.address.has_value(), c.address.has_value()) << c.what;
    if (c.address) {
      EXPECT_EQ(core.address->postcode, c.address->postcode) << c.what;
    }
  }
  // A record at Coordinate{0, 0} must still give a centre of (0, 0), an Unknown source type and no
  // categories.
  auto origin = historyRecord(0);
  const auto core = toCoreUserRecord(
      HistoryRecord("o", "Origin", std::nullopt, std::nullopt, std::nullopt, Coordinate{0, 0},
                    origin.timestamp(), origin.historyType(), origin.type(), std::nullopt,
                    std::nullopt, std::nullopt, origin.searchRequest(), std::nullopt));
  EXPECT_EQ(core.center, (lumora::search::Point{0, 0}));
  EXPECT_EQ(core.fromType, lumora::search::ResultType::Unknown);
  EXPECT_EQ(core.categories, std::nullopt);
  // The centre is derived from the record's own coordinate; for history record 2 it must equal the
  // point given here.
  EXPECT_EQ(toCoreUserRecord(historyRecord(2)).center,
            (lumora::search::Point{13.4 - 2e-4, 52.52 + 2e-4}));
}

// Each member makes exactly one layer call, in order; an empty list still calls upsertMulti, and
// deleteRecords keeps the order of the ids it is given.
TEST(RecordsProviderInteractorTest, EachMemberIsOneLayerCall) {
  const auto layer = std::make_shared<test::RecordingLayer>();
  RecordsProviderInteractorNativeCore interactor("provider", layer);
  const auto a = historyRecord(1), b = historyRecord(2);
  test::LogCapture log;
  interactor.add(a);
  interactor.add(RecordsProviderInteractor::Records{a, b});
  interactor.add(RecordsProviderInteractor::Records{});
  interactor.update(b);
  interactor.deleteRecord("poi.1");
  interactor.deleteRecords({"poi.2", "poi.1"});
  interactor.deleteAll();
  EXPECT_EQ(layer->calls, (std::vector<std::string>{"upsert poi.1", "upsertMulti poi.1 poi.2",
                                                    "upsertMulti", "upsert poi.2", "remove poi.1",
                                                    "removeMulti poi.2 poi.1", "clear"}));
  // The layer receives the same core record that toCoreUserRecord makes from the history record.
  EXPECT_EQ(layer->records.front(), toCoreUserRecord(a));
  EXPECT_TRUE(log.lines().empty());
}

// A layer built with a failure text throws from every edit; the interactor must catch each throw
// and log one line naming the member, and nothing may escape.
TEST(RecordsProviderInteractorTest, LayerFailuresAreLoggedNotPassedOn) {
  RecordsProviderInteractorNativeCore interactor(
      "provider", std::make_shared<test::RecordingLayer>("layer gone"));
  test::LogCapture log;
  interactor.add(historyRecord(1));
  interactor.update(historyRecord(1));
  interactor.add(RecordsProviderInteractor::Records{});
  interactor.deleteRecord("x");
  // Even an empty list reaches the layer and fails there, so it is logged like the others.
  interactor.deleteRecords({});
  interactor.deleteAll();
  std::vector<std::string> expected;
  for (const char* name : {"add(record:)", "update(record:)", "add(records:)",
                           "delete(identifier:)", "delete(identifiers:)", "deleteAll()"}) {
    expected.push_back(std::string("error:user-records >>> Failed to call ") + name +
                       " due to error: layer gone");
  }
  // The log must hold one line per call, in call order, with the fixed prefix and the layer's
  // error text.
  EXPECT_EQ(log.lines(), expected);
}

}  // namespace
}  // namespace LumoraSearch
