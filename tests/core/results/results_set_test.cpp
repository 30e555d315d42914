/*
 * Checks ResultsSet's list operations on small sets made with withId and at, reading the resulting
 * order back through ids. The tests cover dropping repeated ids, intersection, distance sorting
 * with missing and not-a-number centres, the internal-id position map and removal by predicate.
 * Several also check that responseUUID passes through untouched.
 */
#include "lumora/core/results/results_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumora::search {
namespace {

FinalResult withId(std::string id, std::string internalId = {}) {
  FinalResult result;
  result.id = std::move(id);
  result.internalId = std::move(internalId);
  return result;
}

FinalResult at(std::string id, std::optional<Point> center) {
  FinalResult result = withId(std::move(id));
  result.center = center;
  return result;
}

std::vector<std::string> ids(const ResultsSet& set) {
  std::vector<std::string> out;
  for (const auto& result : set.results)
    out.push_back(result.id);
  return out;
}

// Results are sorted by id and the first of each repeated id is kept, so "b" keeps internalId
// "first".
TEST(ResultsSet, UniqueByIdOrdersAndDropsRepeats) {
  ResultsSet set{{withId("b", "first"), withId("a"), withId("b", "second"), withId("c")}, "u"};
  set.uniqueByID();
  EXPECT_EQ(ids(set), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(set.results[1].internalId, "first");
  EXPECT_EQ(set.responseUUID, "u");
}

// Only this set's entries whose id is also in theirs remain, in this set's order and with this
// set's fields; "c", found only in theirs, is not added.
TEST(ResultsSet, IntersectKeepsThisSetsCommonResults) {
  ResultsSet mine{{withId("a"), withId("b", "mine"), withId("d", "mine")}, "u"};
  const ResultsSet theirs{{withId("b", "theirs"), withId("c"), withId("d", "theirs")}, "v"};
  mine.intersect(theirs);
  EXPECT_EQ(ids(mine), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(mine.results[0].internalId, "mine");
  EXPECT_EQ(mine.responseUUID, "u");
}

TEST(ResultsSet, SortByDistancePutsResultsWithoutCentreFirst) {
  const Point origin{13.0, 52.0};
  // About the kilometres in a degree of latitude, so "near" lies roughly 1 km north of the origin
  // and "far" roughly 3 km.
  const double kmPerDegree = 111.0;
  ResultsSet set{{at("far", Point{13.0, 52.0 + 3 / kmPerDegree}), at("none", std::nullopt),
                  at("near", Point{13.0, 52.0 + 1 / kmPerDegree})},
                 ""};
  set.sortByDistance(origin);
  EXPECT_EQ(ids(set), (std::vector<std::string>{"none", "near", "far"}));
}

// A NaN centre sorts after every real distance, while a missing centre still sorts first.
TEST(ResultsSet, SortByDistanceKeepsANotANumberCentreLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ResultsSet set{{at("nan", Point{nan, nan}), at("b", Point{1, 1}), at("none", std::nullopt),
                  at("a", Point{0, 0})},
                 ""};
  set.sortByDistance(Point{0, 0});
  EXPECT_EQ(ids(set), (std::vector<std::string>{"none", "a", "b", "nan"}));
}

TEST(ResultsSet, SortByDistanceLeavesASingleResultAlone) {
  ResultsSet set{{at("only", Point{5, 5})}, ""};
  set.sortByDistance(Point{0, 0});
  EXPECT_EQ(ids(set), (std::vector<std::string>{"only"}));
}

// Each internalId maps to the index of its last occurrence, so "x" at 0 and 2 gives 2. Only
// distinct ids get entries, which makes the size 2.
TEST(ResultsSet, InternalIdsMapToTheLastPosition) {
  const ResultsSet set{{withId("1", "x"), withId("2", "y"), withId("3", "x")}, ""};
  const auto positions = set.getInternalIDs();
  EXPECT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions.at("x"), 2u);
  EXPECT_EQ(positions.at("y"), 1u);
}

TEST(ResultsSet, RemoveIfKeepsTheOrderOfTheRest) {
  ResultsSet set{{withId("a"), withId("drop"), withId("b"), withId("drop")}, "u"};
  set.removeIf([](const FinalResult& result) { return result.id == "drop"; });
  EXPECT_EQ(ids(set), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace lumora::search
