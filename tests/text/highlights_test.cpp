#include "text/highlights.hpp"

#include <gtest/gtest.h>

#include "text/edit_distance.hpp"

#include "tests/text/range_error.hpp"
namespace {

using Offsets = std::vector<std::uint32_t>;

struct Row {
  std::string query;
  std::string name;
  std::uint32_t k;
  Offsets highlights;
};

TEST(GetHighlights, MatchesNameWordsToQueryTokens) {
  const Row rows[] = {
      {"", "Main Street", 1, {}},
      {" ,, ", "Main Street", 1, {}},
      {"main", "", 1, {}},
      {"main", " , ", 1, {}},
      {"main st", "Main Street", 1, {0, 4, 5, 7}},
      {"strasse", "Stra\u00DFe", 1, {0, 6}},
      {"a", "\u00C6ble", 1, {0, 1}},
      {"mian", "Main", 1, {}},
      {"mian", "Main", 2, {}},
      {"cat", "Cat Cat", 1, {0, 3}},
      {"ab", "axb", 1, {0, 3}},
      {"ab cd", "ab", 1, {0, 2}},
      {"bar", "Caf\u00E9 Bar", 1, {5, 8}},
      {"\u0301", "abc", 1, {0, 1}},  // empty last token: first code point at distance 1
      {"mainn", "Main", 1, {0, 4}},
      {"ma", "Mb", 1, {}},                    // one edit needs three code points
      {"st main", "Main Street", 1, {0, 4}},  // only the last token matches a prefix
      {"street main", "Main, Street", 0, {0, 4, 6, 12}},
      {"cafe", "Cafe\u0301", 0, {0, 4}},  // a key-less code point at the end stays out
  };
  for (const auto& row : rows) {
    EXPECT_EQ(strings::getHighlights(row.query, row.name, row.k), row.highlights)
        << row.query << " / " << row.name << " / " << row.k;
  }
}

TEST(GetHighlights, RejectsMalformedUtf8) {
  for (const auto& [query, name] : {std::pair<std::string, std::string>{"\xC3\x28", "Main"},
                                    std::pair<std::string, std::string>{"main", "\xC3\x28"}}) {
    expectRangeError([&] { strings::getHighlights(query, name, 1); }, kFromBytesError,
                     query + " / " + name);
  }
}

TEST(GetHighlights, LargeToleranceDoesNotWrap) {
  EXPECT_EQ(strings::getHighlights("ab", "abcdef", UINT32_MAX), (Offsets{0, 2}));
}

TEST(StringEditDistance, IsLevenshteinDistance) {
  const std::tuple<std::u32string, std::u32string, std::uint64_t> rows[] = {
      {U"ab", U"ba", 2}, {U"", U"abc", 3},    {U"abc", U"", 3},     {U"kitten", U"sitting", 3},
      {U"", U"", 0},     {U"abc", U"abc", 0}, {U"\u00E9", U"e", 1}, {U"flaw", U"lawn", 2},
  };
  for (const auto& [a, b, d] : rows) {
    EXPECT_EQ(strings::StringEditDistance<>::GetEditDistance(a, b), d)
        << testing::PrintToString(a) << " " << testing::PrintToString(b);
  }
}

}  // namespace
