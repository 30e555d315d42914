/*
 * Tests strings::Latin2AsciiInplace, which rewrites certain listed code points in place into one
 * or two ASCII letters and leaves every other code point unchanged, including the uppercase forms
 * tested here. A sweep up to U+1FFFF pins how many code points the table covers, how many become
 * two letters, and that every replacement is ASCII.
 */
#include "lumora/text/latin_to_ascii.hpp"

#include <gtest/gtest.h>

namespace {

struct AsciiRow {
  std::u32string input;
  std::u32string output;
};

TEST(Latin2AsciiInplace, SpellsLettersInAscii) {
  const AsciiRow rows[] = {
      {U"", U""},
      {U"\u00E6\u0153\u0142", U"aeoel"},
      {U"\u0195", U"hv"},
      {U"\u02A6\u02A6", U"tsts"},
      {U"\u00C6\u00D8\u0141", U"\u00C6\u00D8\u0141"},
      {U"\u00DF", U"\u00DF"},
      {U"\u03B9\u03B1", U"i\u03B1"},
      {U"\u2044\u2215", U"/\u2215"},
      {U"\u00FE\u00F0\u2C65\u2C66\u03F3", U"pdatj"},
      {U"x\u0238y\u0239z", U"xdbyqpz"},
  };
  for (const auto& row : rows) {
    std::u32string text = row.input;
    strings::Latin2AsciiInplace(text);
    EXPECT_EQ(text, row.output) << testing::PrintToString(row.input);
  }
}

// A code point counts as a key when rewriting it alone changes it, and each code point it produces
// must be below 0x80.
TEST(Latin2AsciiInplace, TableHas92KeysTwelveOfThemTwoLetters) {
  std::size_t keys = 0;
  std::size_t twoLetters = 0;
  for (char32_t c = 0; c <= 0x1FFFF; ++c) {
    std::u32string text(1, c);
    strings::Latin2AsciiInplace(text);
    if (text == std::u32string(1, c)) continue;
    ++keys;
    if (text.size() == 2) ++twoLetters;
    for (char32_t out : text)
      EXPECT_LT(out, 0x80u);
  }
  EXPECT_EQ(keys, 92u);
  EXPECT_EQ(twoLetters, 12u);
}

}  // namespace
