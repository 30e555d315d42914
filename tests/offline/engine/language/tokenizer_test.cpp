/*
 * Checks the Tokenizer that splits a UTF-8 query into lowercased tokens: an unfinished last word
 * becomes the prefix, finished stop words are dropped, a trailing house-number separator is noted,
 * and the token count is capped. It also checks the house-number match factor and GetMatchedCount,
 * which counts query tokens matched by a candidate's tokens within a typo budget. Each test reuses
 * one Tokenizer across its cases, so every Set must replace the previous state entirely.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "lumora/offline/engine/language/tokenizer.hpp"
#include "tests/offline/engine/language/no_country_settings.hpp"

namespace {

using testsupport::NoCountrySettings;

using Words = std::vector<std::u32string>;

Words TokensOf(const search::Tokenizer& t) {
  return Words(t.Tokens().begin(), t.Tokens().end());
}

TEST(Tokenizer, QueriesIntoTokensAndPrefix) {
  struct Case {
    std::string query;
    Words tokens;
    std::u32string prefix;
    bool hnSeparator;
  };
  // A query ending without a separator keeps its last token as the prefix, while a trailing space
  // ends it; a lone stop word survives while it is still the prefix and is dropped once finished.
  const Case cases[] = {
      {"main st", {U"main", U"st"}, U"st", false},
      {"main st ", {U"main", U"st"}, U"", false},
      {"the", {U"the"}, U"the", false},
      {"the ", {}, U"", false},
      {"Rue de la Paix", {U"rue", U"de", U"la", U"paix"}, U"paix", false},
      {"12-", {U"12"}, U"", true},
      {"Straße 5/", {U"strasse", U"5"}, U"", true},
      {" ,;-- ", {}, U"", false},
      {"", {}, U"", false},
      {"in the of ", {}, U"", false},
      {"\xEF\xBC\x91\xEF\xBC\x92 a b", {U"12", U"b"}, U"b", false},  // full-width digits
      {"0123456789", {U"0123456789"}, U"0123456789", false},
  };
  search::Tokenizer t(NoCountrySettings());
  for (const Case& c : cases) {
    // Set returns whether any token remains.
    EXPECT_EQ(t.Set(c.query), !c.tokens.empty()) << c.query;
    EXPECT_EQ(TokensOf(t), c.tokens) << c.query;
    EXPECT_EQ(t.Prefix(), c.prefix) << c.query;
    EXPECT_EQ(t.EndsWithHNSeparator(), c.hnSeparator) << c.query;
    EXPECT_EQ(t.Utf8Tokens().size(), c.tokens.size());
  }
}

TEST(Tokenizer, LongQueriesKeepTheirFirst32Words) {
  search::Tokenizer t(NoCountrySettings());
  std::string query;
  // Every fifth word is "the": among the first 32 words, those at i = 0, 5, …, 30 are 7 stop
  // words, leaving 25 tokens from w1 to w31.
  for (int i = 0; i < 40; ++i)
    query += (i % 5 == 0 ? "the" : "w" + std::to_string(i)) + " ";
  query += "tail";
  EXPECT_TRUE(t.Set(query));
  // The tail word lies past the 32-word cut, so there is no prefix.
  EXPECT_TRUE(t.Prefix().empty());
  EXPECT_EQ(t.Tokens().size(), 32u - 7u);  // the stop words among the first 32 go
  EXPECT_EQ(t.Tokens()[0], U"w1");
  EXPECT_EQ(t.Tokens()[24], U"w31");

  // 50 tokens and a megabyte of text stay bounded.
  std::string big(1 << 20, 'x');
  // A space every 4096 bytes gives 256 words, far more than 32.
  for (size_t i = 0; i < big.size(); i += 4096)
    big[i] = ' ';
  EXPECT_TRUE(t.Set(big));
  EXPECT_EQ(t.Tokens().size(), 32u);
  std::string fifty;
  for (int i = 0; i < 50; ++i)
    fifty += std::to_string(i) + ",";
  EXPECT_TRUE(t.Set(fifty));
  EXPECT_EQ(t.Tokens().size(), 32u);
  // The query ends with a comma, so no word is left unfinished.
  EXPECT_TRUE(t.Prefix().empty());
}

TEST(Tokenizer, InvalidUtf8LeavesItEmpty) {
  search::Tokenizer t(NoCountrySettings());
  ASSERT_TRUE(t.Set("main"));
  // A failed Set throws std::range_error and also clears the tokens and prefix of the previous
  // query.
  EXPECT_THROW(t.Set("ma\xC3in"), std::range_error);
  EXPECT_TRUE(t.Tokens().empty());
  EXPECT_TRUE(t.Prefix().empty());
  EXPECT_THROW(t.AppendTokens("\xFF"), std::range_error);
  EXPECT_TRUE(t.Tokens().empty());
}

TEST(Tokenizer, HouseNumberFactor) {
  search::Tokenizer t(NoCountrySettings());
  t.Set("12-");
  // After "12-", the token 12 matches any number starting with it, giving factor 2; 1 does not
  // match, and a token index outside the tokens gives 1.
  EXPECT_EQ(t.GetHNMatchedFactor("12-14", 0), 2u);
  EXPECT_EQ(t.GetHNMatchedFactor("121", 0), 2u);
  EXPECT_EQ(t.GetHNMatchedFactor("1", 0), 1u);
  EXPECT_EQ(t.GetHNMatchedFactor("12", -1), 1u);
  EXPECT_EQ(t.GetHNMatchedFactor("12", 5), 1u);  // beyond the tokens
  t.Set("12 ");
  // Ended by a space, 12 must equal the whole number, so 12-14 gets 1.
  EXPECT_EQ(t.GetHNMatchedFactor("12", 0), 2u);
  EXPECT_EQ(t.GetHNMatchedFactor("12-14", 0), 1u);
  t.Set("main 12");
  // The last token 12 is the prefix, so 12b, which starts with it, gets 2.
  EXPECT_EQ(t.GetHNMatchedFactor("12b", 1), 2u);
  EXPECT_EQ(t.GetHNMatchedFactor("main", 0), 2u);
  EXPECT_EQ(t.GetHNMatchedFactor("mainz", 0), 1u);  // a finished token must be equal
}

TEST(Tokenizer, MatchedCounts) {
  struct Case {
    std::string query;
    std::vector<std::string> candidate;
    uint32_t count;
  };
  // Two query tokens against three candidate 12s give 2, so each query token is matched at most
  // once.
  const Case cases[] = {
      {"main st", {"Main Street"}, 2},
      {"mian ", {"main"}, 0},   // budget 1, distance 2
      {"mainn ", {"main"}, 1},  // budget 1, distance 1
      {"mainn ", {"main", "main"}, 1},
      {"main mainn ", {"mainn", "main"}, 2},  // the first candidate token takes the nearer
      {"main mainn ", {"main mainn"}, 2},
      {"berlin ", {"berlni"}, 1},  // budget 2: a swap costs 2
      {"lon", {"london"}, 1},      // prefix cut to 3 code points
      {"lon ", {"london"}, 0},
      {"a b c d", {"d", "c", "b", "a", "e"}, 3},  // "a" is a stop word
      {"12 12", {"12", "12", "12"}, 2},
  };
  // The query tokenizer is reused, while each case builds a fresh candidate from its texts,
  // appended in order.
  search::Tokenizer q(NoCountrySettings());
  for (const Case& c : cases) {
    q.Set(c.query);
    search::Tokenizer candidate(NoCountrySettings());
    for (const std::string& text : c.candidate)
      candidate.AppendTokens(text);
    EXPECT_EQ(q.GetMatchedCount(candidate), c.count) << c.query;
  }
}

}  // namespace
