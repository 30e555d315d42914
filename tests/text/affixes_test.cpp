/*
 * Tests byte-wise prefix checks, the ASCII digit test, and erasing an affix together with its
 * separators from either end of a string. The erase tests list EraseCase rows and run them through
 * checkErase. For each row, checkErase erases from a copy and compares both the returned flag and
 * the resulting string.
 */
#include "lumora/text/affixes.hpp"

#include <gtest/gtest.h>

#include "lumora/text/ascii.hpp"

namespace {

TEST(StartsWith, ComparesBytes) {
  EXPECT_TRUE(strings::startsWith("abc", ""));
  EXPECT_TRUE(strings::startsWith("abc", "ab"));
  EXPECT_TRUE(strings::startsWith("abc", "abc"));
  EXPECT_FALSE(strings::startsWith("ab", "abc"));
  // The comparison is case-sensitive.
  EXPECT_FALSE(strings::startsWith("Abc", "a"));
  EXPECT_TRUE(strings::startsWith("", ""));
}

TEST(IsNumberAscii, AcceptsAsciiDigitsOnly) {
  // Every code point below 0x20000 is tried, so only '0' to '9' may pass; the fullwidth digit
  // after the loop is checked once more.
  for (char32_t c = 0; c < 0x20000; ++c) {
    EXPECT_EQ(strings::IsNumberAscii(c), c >= U'0' && c <= U'9') << std::hex << uint32_t(c);
  }
  EXPECT_FALSE(strings::IsNumberAscii(0xFF11));
}

struct EraseCase {
  std::string text;
  std::string affix;
  bool erased;
  std::string result;
};

template <std::size_t N>
void checkErase(bool (*erase)(std::string&, const std::string&), const EraseCase (&cases)[N]) {
  // The result string is compared even when nothing was erased, which shows a failed erase leaves
  // the text as it was.
  for (const auto& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(erase(s, c.affix), c.erased) << c.text;
    EXPECT_EQ(s, c.result);
  }
}

TEST(EraseFromBeg, TakesPrefixFollowedBySeparators) {
  // The affix must be followed by at least one separator. "12" alone stays, and "1" stays because
  // "2" follows it. The bytes C2 A0 do not count as a separator. An empty affix erases leading
  // separators only when there are some.
  const EraseCase cases[] = {
      {"12, Main St", "12", true, "Main St"},
      {"12, Main St", "1", false, "12, Main St"},
      {"12", "12", false, "12"},
      {"12 ,\t", "12", true, ""},
      {"12\xC2\xA0Main", "12", false, "12\xC2\xA0Main"},
      {"13 Main", "12", false, "13 Main"},
      {" \n\v\f\rx", "", true, "x"},
      {"x", "", false, "x"},
  };
  checkErase(strings::erase_from_beg, cases);
}

TEST(EraseFromEnd, TakesSuffixPrecededBySeparators) {
  // These rows mirror the prefix rows: the affix must be preceded by a separator, and only the
  // separators before it are erased with it.
  const EraseCase cases[] = {
      {"Main St 12", "12", true, "Main St"},
      {"Main St12", "12", false, "Main St12"},
      {" ,12", "12", true, ""},
      {"12", "12", false, "12"},
      {"Main\xC2\xA0"
       "12",
       "12", false,
       "Main\xC2\xA0"
       "12"},
      {"x\t ", "", true, "x"},
      {"x", "", false, "x"},
  };
  checkErase(strings::erase_from_end, cases);
}

}  // namespace
