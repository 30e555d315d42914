/*
 * Checks how street names become index keys under the built-in settings of a tile that names no
 * country: abbreviations are expanded to their base, street-type words are moved to the end, and
 * directions and ordinals are spelled out. Readings runs StreetToken2Trie on one token and copies
 * its synonym matrix into plain vectors, one row per alternative reading. Stop word lookups and
 * house-number keys are checked as well.
 */
#include <gtest/gtest.h>

#include "lumora/offline/engine/language/street_keys.hpp"
#include "tests/offline/engine/language/no_country_settings.hpp"

namespace {

using testsupport::NoCountrySettings;

using Matrix = std::vector<std::vector<std::u32string>>;

Matrix Readings(const std::u32string& token, bool prefix) {
  search::street::SynonymMatrix m;
  m.push_back({});  // cleared first
  search::street::StreetToken2Trie(NoCountrySettings(), token, prefix, m);
  Matrix out;
  for (const auto& alternative : m)
    out.emplace_back(alternative.begin(), alternative.end());
  return out;
}

TEST(StreetKeys, NamesAsKeys) {
  // Separators and extra spaces vanish from the key, and an empty name gives an empty key.
  const std::pair<std::u32string, std::u32string> cases[] = {
      {U"street main", U"main street"},
      {U"main st", U"main street"},
      {U"road avenue", U"road avenue"},
      {U"avenue road", U"road avenue"},
      {U"main street road", U"main road street"},
      {U"x road avenue", U"crescent road avenue"},
      {U"ne 5th st", U"north east 5th street"},
      {U"la", U"lane"},
      {U"str", U"strasse"},
      {U"rue de la paix", U"rue de paix lane"},  // "la" (lane) outranks "rue"
      {U"  main--st  ", U"main street"},
      {U"", U""},
  };
  for (const auto& [name, key] : cases)
    EXPECT_EQ(search::GetStreetNameAsKey(NoCountrySettings(), name), key);
}

TEST(StreetKeys, SynonymReadings) {
  struct Case {
    std::u32string token;
    bool prefix;
    Matrix readings;
  };
  // As a prefix, a token keeps its raw reading ahead of the expansion, since it may still grow; a
  // finished known abbreviation gives only its expansion, and a bare number gains an ordinal
  // reading only when finished.
  const Case cases[] = {
      {U"st", false, {{U"street"}}},
      {U"st", true, {{U"st"}, {U"street"}}},
      {U"main", false, {{U"main"}}},
      {U"ne", false, {{U"north", U"east"}}},
      {U"northest", false, {{U"northest"}, {U"north", U"east"}}},
      {U"1", false, {{U"1"}, {U"1st"}}},
      {U"1", true, {{U"1"}}},
      {U"2nd", false, {{U"2nd"}}},
      {U"11", false, {{U"11"}, {U"11st"}}},  // the last digit alone picks the suffix
      {U"12", false, {{U"12"}, {U"12nd"}}},
      {U"13", false, {{U"13"}, {U"13rd"}}},
      {U"20", false, {{U"20"}, {U"20th"}}},
      {U"21b", false, {{U"21b"}, {U"21st"}}},
      {U"first", false, {{U"first"}, {U"1st"}}},
      {U"frist", false, {{U"frist"}}},
      {U"tenht", false, {{U"tenht"}}},
      {U"tenh", false, {{U"tenh"}, {U"10th"}}},
      {U"", false, {{U""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.token.begin(), c.token.end()));
    EXPECT_EQ(Readings(c.token, c.prefix), c.readings);
  }
}

// IsStopWordPrefix is true for the empty text and for any start of a stop word; "thee" continues
// past the stop word "the", so it is no prefix.
TEST(StreetKeys, StopWords) {
  const auto h = NoCountrySettings();
  EXPECT_TRUE(search::IsStopWord(h, U"the"));
  EXPECT_FALSE(search::IsStopWord(h, U"them"));
  EXPECT_TRUE(search::IsStopWord(h, U"ein"));
  EXPECT_TRUE(search::IsStopWord(h, U"я"));
  EXPECT_TRUE(search::IsStopWordPrefix(h, U"th"));
  EXPECT_TRUE(search::IsStopWordPrefix(h, U"ei"));
  EXPECT_TRUE(search::IsStopWordPrefix(h, U""));
  EXPECT_FALSE(search::IsStopWordPrefix(h, U"x"));
  EXPECT_FALSE(search::IsStopWordPrefix(h, U"thee"));
}

TEST(StreetKeys, HouseNumberKeys) {
  // With the letter b the range flag changes nothing, and an empty second part leaves the number
  // alone.
  EXPECT_EQ(search::HNTokens2IndexKey(U"12", U"b", false), U"12b");
  EXPECT_EQ(search::HNTokens2IndexKey(U"12", U"14", true), U"12-14");
  EXPECT_EQ(search::HNTokens2IndexKey(U"12", U"b", true), U"12b");
  EXPECT_EQ(search::HNTokens2IndexKey(U"12", U"", true), U"12");
}

}  // namespace
