/*
 * Tests strings::tokenize_ex, which calls a callback with each non-empty run between delimiter
 * characters and passes views into the input. Only the listed delimiters split, so tabs and NUL
 * bytes stay inside words, and runs of delimiters yield no empty tokens.
 */
#include "lumora/text/tokenize.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Copies each token into an owned string, because the views passed to the callback point into
// text.
std::vector<std::string> tokens(std::string_view text, const char* delimiters) {
  std::vector<std::string> out;
  strings::tokenize_ex(text, delimiters, [&](std::string_view t) { out.emplace_back(t); });
  return out;
}

TEST(TokenizeEx, ReportsNonEmptyWordsBetweenDelimiters) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(tokens("", " "), Words{});
  EXPECT_EQ(tokens("   ", " "), Words{});
  EXPECT_EQ(tokens("main st", " "), (Words{"main", "st"}));
  EXPECT_EQ(tokens("  main   st  ", " "), (Words{"main", "st"}));
  EXPECT_EQ(tokens("a\tb c", " "), (Words{"a\tb", "c"}));
  EXPECT_EQ(tokens("a,b c", ", "), (Words{"a", "b", "c"}));
  EXPECT_EQ(tokens("a\0b c"s, " "), (Words{"a\0b"s, "c"}));
}

TEST(TokenizeEx, TokensAreViewsIntoTheText) {
  const std::string text = "ab cd";
  std::vector<const char*> starts;
  strings::tokenize_ex(text, " ", [&](std::string_view t) { starts.push_back(t.data()); });
  // Each view starts inside text itself: the second token starts at offset 3, past "ab" and one
  // space.
  EXPECT_EQ(starts, (std::vector<const char*>{text.data(), text.data() + 3}));
}

}  // namespace
