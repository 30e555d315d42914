/*
 * Tests lowercase folding of UTF-32 text. MakeLowerCase and MakeLowerCaseInplace must give the
 * same output on one shared table. LowerUniChar folds a single code point and returns 0 where the
 * fold needs several. The last test counts those multi-code-point folds against the library's own
 * total.
 */
#include "lumora/text/case_folding.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct FoldingRow {
  std::u32string input;
  std::u32string output;
};

TEST(MakeLowerCase, FoldsCaseInTheCoveredPages) {
  // The rows show expansions such as one code point becoming two or three, no Turkic mapping, and
  // code points left as they are. The `s` suffix keeps the zero inside "a\0b", which folding then
  // drops. A value above 0x10FFFF passes unchanged.
  const FoldingRow rows[] = {
      {U"", U""},
      {U"A", U"a"},
      {U"\u00C4", U"\u00E4"},
      {U"I\u0131", U"i\u0131"},  // no Turkic folding
      {U"\u00DF", U"ss"},
      {U"\u1E9E", U"ss"},
      {U"\u0130", U"i\u0307"},
      {U"\uFB01", U"fi"},
      {U"\uFB03", U"ffi"},
      {U"\uFB13", U"\u0574\u0576"},
      {U"\u0390", U"\u03B9\u0308\u0301"},
      {U"\u1F88", U"\u1F00\u03B9"},
      {U"\u1FB3", U"\u03B1\u03B9"},
      {U"\u1FBC", U"\u03B1\u03B9"},
      {U"\u03A3\u03C2", U"\u03C3\u03C3"},
      {U"\u01C4\u01C5", U"\u01C6\u01C6"},
      {U"\u24B6", U"\u24D0"},
      {U"\uFF21", U"\uFF41"},
      {U"\U00010400", U"\U00010428"},
      {U"\U000104B0", U"\U000104B0"},
      {U"\u10A0", U"\u2D00"},
      {U"\u10C7\u1C90", U"\u10C7\u1C90"},
      {U"\u037F\u052A\uA698\uA7AA", U"\u03F3\u052B\uA699\u0266"},
      {U"\u212A\u2126\u0345\u1FBE\u00B5\u017F", U"k\u03C9\u03B9\u03B9\u03BCs"},
      {U"\u0528\uA7C0\uA7F5", U"\u0528\uA7C0\uA7F5"},  // kept unfolded
      {U"a\0b"s, U"ab"},
      {std::u32string(1, 0x110000), std::u32string(1, 0x110000)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(strings::MakeLowerCase(row.input), row.output) << testing::PrintToString(row.input);
    // The in-place variant runs on a copy and must reach the same output.
    std::u32string inplace = row.input;
    strings::MakeLowerCaseInplace(inplace);
    EXPECT_EQ(inplace, row.output);
  }
}

TEST(LowerUniChar, ReturnsZeroForMultiCodePointFolds) {
  // Input 0 also returns 0, so a zero result alone does not mean a multi-code-point fold.
  const std::pair<char32_t, char32_t> rows[] = {
      {0x0000, 0x0000},   {0x0041, 0x0061}, {0x00DF, 0x0000}, {0xFB05, 0x0000},
      {0xFB07, 0xFB07},   {0xFB12, 0xFB12}, {0xFB17, 0x0000}, {0x10427, 0x1044F},
      {0x10428, 0x10428}, {0x1E9E, 0x0000}, {0x0130, 0x0000}, {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& [in, out] : rows)
    EXPECT_EQ(strings::LowerUniChar(in), out) << std::hex << uint32_t(in);
}

TEST(MakeLowerCase, HasAllOneToManyFolds) {
  EXPECT_EQ(strings::detail::kFullFoldCount, 104u);
  std::size_t multi = 0;
  // Starts at 1 because LowerUniChar(0) is also 0, as the table above shows. Each zero result must
  // fold to 2 or 3 code points, and their number must equal kFullFoldCount checked above.
  for (char32_t c = 1; c <= 0x1FFFF; ++c) {
    if (strings::LowerUniChar(c) != 0) continue;
    ++multi;
    const std::size_t length = strings::MakeLowerCase(std::u32string(1, c)).size();
    EXPECT_TRUE(length == 2 || length == 3) << std::hex << uint32_t(c);
  }
  EXPECT_EQ(multi, 104u);
}

}  // namespace
