/*
 * Checks how searchUserRecords picks and orders records that the fixture keeps in named, numbered
 * layers: by query words, categories, result types, a bounding box and a distance from a proximity
 * point, plus the shape of each result. Tests fill layers, set options on the shared request, then
 * call find, which runs the search with the fixture's matcher and reduces the results to ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lumora/core/user_records/user_records_search.hpp"
#include "tests/core/user_records/layers_fixture.hpp"
#include "tests/support/user_record_builder.hpp"

namespace lumora::search {
namespace {

// Keeps the ids in the order the search returned them, so every expected list below checks
// ordering too.
std::vector<std::string> idsOf(const ResultsSet& set) {
  std::vector<std::string> ids;
  for (const auto& result : set.results)
    ids.push_back(result.id);
  return ids;
}

struct Search : LayersFixture {
  std::vector<std::string> find(const std::string& query,
                                const std::vector<std::string>& categories = {}) const {
    return idsOf(searchUserRecords(matcher, categories, query, request));
  }

  RequestOptions request;
};

TEST_F(Search, QueryWords) {
  layer("l", 1,
        {userRecord("cafe", "Cafe Central"), userRecord("main", "Main Street 12"),
         withTokens(userRecord("flat", "Flat"), {"home"})});
  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  // Every word but the last must equal a whole word of the name or extra tokens, in any order,
  // while the last may be a prefix; a trailing space makes the last word whole too, so 'caf ' and
  // 'main st ' find nothing, and a blank query finds nothing.
  const std::vector<Case> cases = {
      {"caf", {"cafe"}},
      {"caf central", {}},
      {"central caf", {"cafe"}},
      {"caf ", {}},
      {"cafe central ", {"cafe"}},
      {"main st", {"main"}},
      {"main st ", {}},
      {"main unknown", {}},
      {"ho", {"flat"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find(c.query), c.expected) << '"' << c.query << '"';
}

TEST_F(Search, Categories) {
  layer("a", 1,
        {withCategories(userRecord("coffee-cafe", "Coffee House"), {"cafe"}),
         withCategories(userRecord("tea-cafe", "Tea Room"), {"cafe"}),
         withCategories(userRecord("coffee-shop", "Coffee Beans"), {"coffee shop"}),
         withCategories(userRecord("accent", "Crepes"), {"Crêperie"})});
  layer("b", 2, {withCategories(userRecord("other-layer", "Bistro"), {"Cafe bar"})});
  struct Case {
    std::string query;
    std::vector<std::string> categories;
    std::vector<std::string> expected;
  };
  // Requested categories match whole words of a record's categories, case-blind and across layers
  // ('cafe' and 'bar' both reach 'Cafe bar'), never prefixes; an empty query lists the whole
  // category but a blank one finds nothing, and 'Crêperie' is reached by plain 'creperie'.
  const std::vector<Case> cases = {
      {"coffee", {"cafe"}, {"coffee-cafe"}},
      {"", {"cafe"}, {"coffee-cafe", "other-layer", "tea-cafe"}},
      {"", {"coffee shop", "bar"}, {"coffee-shop", "other-layer"}},
      {"", {"shop"}, {"coffee-shop"}},
      {"", {"caf"}, {}},
      {"   ", {"cafe"}, {}},
      {"", {"crêperie"}, {}},  // categories are not normalized here
      {"", {"creperie"}, {"accent"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find(c.query, c.categories), c.expected) << '"' << c.query << '"';
}

TEST_F(Search, OneResultPerIdAcrossLayers) {
  layer("history", 100, {userRecord("x", "Home")});
  layer("favorites", 101, {userRecord("x", "Home")});
  // The same id in two layers yields one result, and the response UUID stays empty.
  const auto found = searchUserRecords(matcher, {}, "home", request);
  ASSERT_EQ(found.results.size(), 1u);
  EXPECT_TRUE(found.responseUUID.empty());
}

TEST_F(Search, TypeFilter) {
  layer("l", 1,
        {withType(userRecord("poi", "Spot"), ResultType::Poi),
         withType(userRecord("unknown", "Spot"), ResultType::Unknown),
         withType(userRecord("place", "Spot"), ResultType::Place),
         withType(userRecord("street", "Spot"), ResultType::Street)});
  struct Case {
    std::vector<QueryType> types;
    std::vector<std::string> expected;
  };
  // Unknown-typed records pass every filter; Country and Locality select Place records; an empty
  // list, or a value with no name, filters nothing. Expected ids are in id order.
  const std::vector<Case> cases = {
      {{QueryType::Street}, {"street", "unknown"}},
      {{QueryType::Country}, {"place", "unknown"}},
      {{QueryType::Locality, QueryType::Poi}, {"place", "poi", "unknown"}},
      {{static_cast<QueryType>(12)}, {"place", "poi", "street", "unknown"}},
      {{}, {"place", "poi", "street", "unknown"}},
  };
  for (const auto& c : cases) {
    request.options.types = c.types;
    EXPECT_EQ(find("spot"), c.expected) << c.types.size();
  }
}

TEST_F(Search, BoxFilter) {
  layer("l", 1,
        {userRecord("edge", "Spot", Point{10, 50}), userRecord("inside", "Spot", Point{10.5, 50.5}),
         userRecord("outside", "Spot", Point{11.5, 50.5}), userRecord("nowhere", "Spot")});
  // The corner point 'edge' is kept, so bounds are inclusive, and point-less records always pass;
  // a NaN corner makes each comparison fail, leaving only 'nowhere'.
  request.options.bbox = LonLatBBox{{10, 50}, {11, 51}};
  EXPECT_EQ(find("spot"), (std::vector<std::string>{"edge", "inside", "nowhere"}));
  request.options.bbox = LonLatBBox{{std::nan(""), 50}, {11, 51}};
  EXPECT_EQ(find("spot"), (std::vector<std::string>{"nowhere"}));
}

TEST_F(Search, DistanceBoundAndOrder) {
  layer("l", 1,
        {userRecord("a-101m", "Spot", north(101)), userRecord("b-99m", "Spot", north(-99)),
         userRecord("c-10m", "Spot", north(10)), userRecord("d-none", "Spot")});
  struct Case {
    std::optional<Point> proximity;
    std::optional<double> threshold;
    std::vector<std::string> expected;
  };
  // With a proximity, a-101m falls outside 100 m and the rest come point-less first, then nearest;
  // a negative threshold acts like 100 here, none keeps all, and without a proximity the threshold
  // is ignored.
  const std::vector<Case> cases = {
      {kSpot, 100.0, {"d-none", "c-10m", "b-99m"}},
      {kSpot, -100.0, {"d-none", "c-10m", "b-99m"}},
      {kSpot, std::nullopt, {"d-none", "c-10m", "b-99m", "a-101m"}},
      {std::nullopt, 100.0, {"a-101m", "b-99m", "c-10m", "d-none"}},
  };
  for (const auto& c : cases) {
    request.options.proximity = c.proximity;
    request.options.urDistanceThreshold = c.threshold;
    EXPECT_EQ(find("spot"), c.expected);
  }
}

TEST_F(Search, ResultsAreUserRecordResultsOfTheirLayer) {
  SearchAddress address;
  address.street = "Main St";
  address.place = "Springfield";
  // The layer's name and number come back as layer and userRecordPriority, with the one type
  // UserRecord and language 'def'.
  layer("favorites", 101, {withAddress(userRecord("r", "Home", kSpot), address)});
  const auto found = searchUserRecords(matcher, {}, "home", request);
  ASSERT_EQ(found.results.size(), 1u);
  const FinalResult& result = found.results.front();
  EXPECT_EQ(result.types, std::vector<ResultType>{ResultType::UserRecord});
  EXPECT_EQ(result.layer, "favorites");
  EXPECT_EQ(result.userRecordPriority, 101);
  EXPECT_EQ(result.center, kSpot);
  EXPECT_EQ(result.names, std::vector<std::string>{"Home"});
  EXPECT_EQ(result.languages, std::vector<std::string>{"def"});
  EXPECT_EQ(result.getAddress(0), address);
}

}  // namespace
}  // namespace lumora::search
