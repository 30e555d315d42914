/*
 * Tests UserRecordsLayersMatcher::findBestUserRecordMatch, which picks one stored record for a
 * server result across several layers. Layers are asked by descending priority, and layers of
 * equal priority in a fixed order. A result with a centre matches by location within a block of 5
 * grid cells: an equal name wins, otherwise the nearest record under 5 m. A result without a
 * centre matches only by exact name plus an equal address.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumora/core/user_records/user_records_layers_matcher.hpp"
#include "tests/core/user_records/layers_fixture.hpp"
#include "tests/support/user_record_builder.hpp"

namespace lumora::search {
namespace {

constexpr double kLatStep = 180.0 / 16777216.0;  // one grid cell north
constexpr double kLonStep = 360.0 / 33554432.0;  // one grid cell east

// The result id is fixed, so only names, centre and addresses vary between cases.
SearchResult serverResult(std::string name, std::optional<Point> center = std::nullopt) {
  SearchResult result;
  result.id = "server";
  result.names = {std::move(name)};
  result.center = center;
  return result;
}

// Has no centre, so only the name-and-address rule can match; the empty second address must not
// disturb it.
SearchResult namedResult(SearchAddress address) {
  SearchResult result = serverResult("Central Station");
  result.addresses = std::vector<SearchAddress>{std::move(address), {}};
  return result;
}

SearchAddress streetAddress(std::string street, std::string houseNumber) {
  SearchAddress address;
  address.street = std::move(street);
  address.houseNumber = std::move(houseNumber);
  return address;
}

struct Matcher : LayersFixture {
  // Returns "layer/id", or "" when no record matched.
  std::string matchedId(const SearchResult& result) const {
    const auto handle = matcher.findBestUserRecordMatch(result);
    return handle.record ? handle.layerName + "/" + handle.record->id : "";
  }
};

TEST_F(Matcher, HigherPriorityLayerAnswersFirst) {
  layer("history", 100, {userRecord("h", "Home", kSpot)});
  layer("favorites", 101, {userRecord("f", "Home", kSpot)});
  const auto handle = matcher.findBestUserRecordMatch(serverResult("Home", kSpot));
  ASSERT_NE(handle.record, nullptr);
  EXPECT_EQ(handle.record->id, "f");
  EXPECT_EQ(handle.layerName, "favorites");
  EXPECT_EQ(handle.priority, 101);
}

TEST_F(Matcher, EqualPrioritiesAreAskedInAFixedOrder) {
  auto a = layer("a", 100, {userRecord("1", "Home", kSpot)});
  auto b = layer("b", 100, {userRecord("2", "Home", kSpot)});
  // For equal priorities the order follows the layer objects' addresses, so the test works out
  // which layer should answer from the pointers.
  const std::string first = a.get() < b.get() ? "a/1" : "b/2";
  EXPECT_EQ(matchedId(serverResult("Home", kSpot)), first);
}

TEST_F(Matcher, ByLocation) {
  struct Case {
    std::string what;
    std::vector<UserRecord> records;
    std::string expected;
  };
  // Five cells east is still inside the searched block; six cells north is outside it.
  const Point fiveEast{kSpot.x + 5 * kLonStep, kSpot.y};
  const Point sixNorth{kSpot.x, kSpot.y + 6 * kLatStep};
  // In the second case "a" is listed after "b" but sits in an earlier cell, so cell order decides
  // rather than insertion order. The distance limit is strict: 4.9 m matches and 5.0 m does not.
  const std::vector<Case> cases = {
      {"an equal name within 5 cells wins over a nearer record",
       {userRecord("near", "Kiosk", north(1)), userRecord("home", "Home", fiveEast)},
       "l/home"},
      {"the first equal name in cell order",
       {userRecord("b", "Home", north(2)), userRecord("a", "Home", north(-2))},
       "l/a"},
      {"nearest under 5 m without an equal name", {userRecord("r", "Kiosk", north(4.9))}, "l/r"},
      {"nearest at 5 m is too far", {userRecord("r", "Kiosk", north(5.0))}, ""},
      {"nearest of several",
       {userRecord("far", "A", north(4)), userRecord("near", "B", north(-3))},
       "l/near"},
      {"6 cells away is never a candidate", {userRecord("r", "Home", sixNorth)}, ""},
      {"no name rule for a result with a centre",
       {withAddress(userRecord("r", "Home", sixNorth), streetAddress("Main St", "1"))},
       ""},
  };
  for (const auto& c : cases) {
    // Swapping in an empty matcher drops the layers of earlier cases.
    UserRecordsLayersMatcher fresh;
    std::swap(matcher, fresh);
    layer("l", 1, c.records);
    SearchResult result = serverResult("Home", kSpot);
    result.addresses = std::vector<SearchAddress>{streetAddress("Main St", "1")};
    EXPECT_EQ(matchedId(result), c.expected) << c.what;
  }
}

TEST_F(Matcher, ManyRecordsOnOneMeridianStillMatch) {
  std::vector<UserRecord> records;
  for (int i = -5000; i < 5000; ++i)
    records.push_back(
        userRecord(std::to_string(i), "Stop", Point{kSpot.x, kSpot.y + i * kLatStep}));
  layer("l", 1, std::move(records));
  // All 10000 records are named "Stop"; the first within ±5 cells in cell order is -5. "Other" has
  // no equal name, so the nearest record, 0, wins; the dense column does not cut the search short.
  EXPECT_EQ(matchedId(serverResult("Stop", kSpot)), "l/-5");
  EXPECT_EQ(matchedId(serverResult("Other", north(0.4))), "l/0");
}

TEST_F(Matcher, ByNameAndAddressWithoutACentre) {
  const SearchResult result = namedResult(streetAddress("Main St", "1"));
  SearchAddress withPostcode = streetAddress("main st", "1");
  withPostcode.postcode = "10115";
  SearchAddress withoutStreet;
  withoutStreet.houseNumber = "1";
  struct Case {
    std::string what;
    UserRecord record;
    std::string expected;
  };
  // Street comparison ignores ASCII case, while name and house number must match exactly. A
  // missing street or a postcode on only one side fails, and a record's own centre does not stop a
  // name match.
  const std::vector<Case> cases = {
      {"street differs only in ASCII case",
       withAddress(userRecord("r", "Central Station"), streetAddress("main st", "1")), "l/r"},
      {"a record with a centre matches by name too",
       withAddress(userRecord("r", "Central Station", north(1e6)), streetAddress("MAIN ST", "1")),
       "l/r"},
      {"name must be equal byte for byte",
       withAddress(userRecord("r", "central station"), streetAddress("Main St", "1")), ""},
      {"house number differs",
       withAddress(userRecord("r", "Central Station"), streetAddress("Main St", "1a")), ""},
      {"street missing", withAddress(userRecord("r", "Central Station"), withoutStreet), ""},
      {"only one side has a postcode",
       withAddress(userRecord("r", "Central Station"), withPostcode), ""},
      {"record without address", userRecord("r", "Central Station"), ""},
  };
  for (const auto& c : cases) {
    UserRecordsLayersMatcher fresh;
    std::swap(matcher, fresh);
    layer("l", 1, {c.record});
    EXPECT_EQ(matchedId(result), c.expected) << c.what;
  }
}

TEST_F(Matcher, ByNameNeedsAddressesAndWholeWords) {
  layer("l", 1,
        {withAddress(userRecord("r", "Central Station"), streetAddress("Main St", "1")),
         withAddress(userRecord("s", "Central"), streetAddress("Main St", "1"))});
  // A result needs addresses, a whole equal name and valid text; "Central" on record s never
  // matches "Central Station".
  SearchResult withoutAddresses = serverResult("Central Station");
  EXPECT_EQ(matchedId(withoutAddresses), "");
  SearchResult prefix = namedResult(streetAddress("Main St", "1"));
  prefix.names = {"Central Stat"};
  EXPECT_EQ(matchedId(prefix), "");
  SearchResult invalid = namedResult(streetAddress("Main St", "1"));
  invalid.names = {"Central \xFF"};
  EXPECT_EQ(matchedId(invalid), "");
  SearchResult unnamed = namedResult(streetAddress("Main St", "1"));
  unnamed.names.clear();
  EXPECT_EQ(matchedId(unnamed), "");
  EXPECT_EQ(matchedId(namedResult(streetAddress("Main St", "1"))), "l/r");
}

TEST_F(Matcher, AddAndRemoveKeepOneEntryPerLayer) {
  auto a = layer("a", 1, {userRecord("1", "Home", kSpot)});
  // Adding a layer that is already present keeps one entry. Removing a different object with the
  // same name and priority removes nothing, since entries are told apart by object.
  matcher.add(a);
  EXPECT_EQ(matcher.layers().size(), 1u);
  matcher.remove(std::make_shared<UserRecordsLayerImpl>("a", 1));
  EXPECT_EQ(matcher.layers().size(), 1u);
  matcher.remove(a);
  EXPECT_TRUE(matcher.layers().empty());
  EXPECT_EQ(matchedId(serverResult("Home", kSpot)), "");
}

}  // namespace
}  // namespace lumora::search
