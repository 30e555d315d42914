// Field-by-field comparison of parsed results with readable failure output,
// and the fixtures directory of hand-written service answers.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "lumora/core/results/final_result.hpp"

namespace lumora::search {

// These PrintTo overloads sit in the types' own namespace, where GoogleTest finds them through
// argument-dependent lookup. Failed EXPECT_EQs on these types then print readable values instead
// of raw bytes.
inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const RoutablePoint& p, std::ostream* os) {
  *os << "{";
  PrintTo(p.point, os);
  *os << " \"" << p.name << "\"}";
}
inline void PrintTo(const SuggestAction& a, std::ostream* os) {
  *os << "{" << a.endpoint << " " << a.path << " query=" << testing::PrintToString(a.query)
      << " body=" << (a.body ? std::string(a.body->begin(), a.body->end()) : "<none>")
      << " multi=" << a.multiRetrievable << "}";
}
inline void PrintTo(const FinalResult::Address::ContextEntry& e, std::ostream* os) {
  *os << "{" << e.layer << " " << testing::PrintToString(e.names) << "}";
}
inline void PrintTo(const ImageInfo& i, std::ostream* os) {
  *os << "{" << i.url << " " << i.width << "x" << i.height << "}";
}
// Each field goes through int, so that fields of a character type print as numbers and not as
// characters.
inline void PrintTo(const OpenPeriod& p, std::ostream* os) {
  *os << "{" << int{p.openD} << " " << int{p.openH} << ":" << int{p.openM} << " - "
      << int{p.closedD} << " " << int{p.closedH} << ":" << int{p.closedM} << "}";
}
inline void PrintTo(const ResultType& t, std::ostream* os) {
  *os << ResultTypeToString(t);
}
// Prints the enum's underlying integer value.
inline void PrintTo(const ResultAccuracy& a, std::ostream* os) {
  *os << "accuracy " << static_cast<int>(a);
}

// Compares member by member, so a failure names the field. Optionals are first compared on
// presence, and their contents only when both sides have them, so an empty optional is never
// dereferenced.
inline void expectSameMetadata(const ResultMetadata& actual, const ResultMetadata& expected) {
  EXPECT_EQ(actual.reviewCount, expected.reviewCount);
  EXPECT_EQ(actual.phone, expected.phone);
  EXPECT_EQ(actual.website, expected.website);
  EXPECT_EQ(actual.avRating, expected.avRating);
  EXPECT_EQ(actual.description, expected.description);
  EXPECT_EQ(actual.openHours.has_value(), expected.openHours.has_value());
  if (actual.openHours && expected.openHours) {
    EXPECT_EQ(actual.openHours->mode, expected.openHours->mode);
    EXPECT_EQ(actual.openHours->periods, expected.openHours->periods);
  }
  EXPECT_EQ(actual.primaryPhoto, expected.primaryPhoto);
  EXPECT_EQ(actual.otherPhoto, expected.otherPhoto);
  EXPECT_EQ(actual.cpsJson, expected.cpsJson);
  EXPECT_EQ(actual.parking.has_value(), expected.parking.has_value());
  if (actual.parking && expected.parking) {
    EXPECT_EQ(actual.parking->capacity, expected.parking->capacity);
    EXPECT_EQ(actual.parking->forDisabilities, expected.parking->forDisabilities);
  }
  EXPECT_EQ(actual.data, expected.data);
}

inline void expectSameResult(const FinalResult& actual, const FinalResult& expected) {
  // Tags every failure below with the expected id, which tells apart the results compared in one
  // test.
  SCOPED_TRACE("result " + expected.id);
  EXPECT_EQ(actual.id, expected.id);
  EXPECT_EQ(actual.internalId, expected.internalId);
  EXPECT_EQ(actual.names, expected.names);
  EXPECT_EQ(actual.languages, expected.languages);
  EXPECT_EQ(actual.categories, expected.categories);
  EXPECT_EQ(actual.icon, expected.icon);
  EXPECT_EQ(actual.types, expected.types);
  EXPECT_EQ(actual.center, expected.center);
  EXPECT_EQ(actual.accuracy, expected.accuracy);
  EXPECT_EQ(actual.routablePoints, expected.routablePoints);
  EXPECT_EQ(actual.address.houseNumber, expected.address.houseNumber);
  EXPECT_EQ(actual.address.streets, expected.address.streets);
  EXPECT_EQ(actual.address.fullAddress, expected.address.fullAddress);
  EXPECT_EQ(actual.address.context, expected.address.context);
  // The tests here leave layer and userRecordPriority unset in the expected values, so the parsers
  // must leave them at their defaults too.
  EXPECT_EQ(actual.layer, expected.layer);
  EXPECT_EQ(actual.userRecordPriority, expected.userRecordPriority);
  EXPECT_EQ(actual.action, expected.action);
  EXPECT_EQ(actual.descrAddress, expected.descrAddress);
  EXPECT_EQ(actual.matchingName, expected.matchingName);
  EXPECT_EQ(actual.distance, expected.distance);
  EXPECT_EQ(actual.eta, expected.eta);
  EXPECT_EQ(actual.metadata.has_value(), expected.metadata.has_value());
  if (actual.metadata && expected.metadata)
    expectSameMetadata(*actual.metadata, *expected.metadata);
  EXPECT_EQ(actual.externalIDs, expected.externalIDs);
}

// The text of a file in tests/fixtures.
inline std::string readFixture(const std::string& name) {
  // LUMORA_FIXTURES_DIR must be defined by the build, and binary mode keeps the file's bytes
  // unchanged.
  std::ifstream in(std::string(LUMORA_FIXTURES_DIR) + "/" + name, std::ios::binary);
  // A missing file records a failure but does not stop the test; the returned text is then empty,
  // so the parser receives an empty string.
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace lumora::search
