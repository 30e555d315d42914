/*
 * Checks strings::Normalize and strings::NormalizeInplace against a table of single code points
 * and short words, then sweeps every code point from 0 through U+1FFFF to check properties of the
 * mapping as a whole. The table pins both what folds toward base characters and what must stay
 * untouched: existing case, separate combining marks, surrogates, noncharacters and controls. It
 * also pins that code points from U+20000 up are deleted. The sweep tests pin counts of mapped
 * code points and replacement lengths, require the shared symbol pool to end with zero, and
 * require that normalizing any result again changes nothing.
 */
#include "lumora/text/decomposition.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::string_literals;

// One table row: the text given to Normalize and the exact text it must return, both in UTF-32 so
// that code points above U+FFFF and non-scalar values such as 0xD800 can be written directly.
struct DecompositionRow {
  std::u32string input;
  std::u32string output;
};

TEST(Normalize, FoldsTowardBaseCharacters) {
  const DecompositionRow rows[] = {
      {U"", U""},
      {U"\u00A0", U" "},
      {U"\u00A8", U" "},
      {U"\u00AA", U"a"},
      {U"\u00B5", U"\u03BC"},
      {U"\u00BD", U"1\u20442"},
      {U"\u00C5", U"A"},
      {U"\u00E9", U"e"},
      {U"\u0130", U"I"},
      {U"\u0132", U"IJ"},
      {U"\u0149", U"\u02BCn"},
      {U"\u017F", U"s"},
      {U"\u01C5", U"Dz"},
      {U"\u0390", U"\u03B9"},
      {U"\u0419", U"\u0418"},
      {U"\u0451", U"\u0435"},
      {U"\u2026", U"..."},
      {U"\u2116", U"No"},
      {U"\u2126", U"\u03A9"},
      {U"\u212B", U"A"},
      {U"\u2160", U"I"},
      {U"\u3000", U" "},
      {U"\u321D", U"(\u110B\u1169\u110C\u1165\u11AB)"},
      {U"\u3316", U"\u30AD\u30ED\u30E1\u30FC\u30C8\u30EB"},
      {U"\u33AF", U"rad\u2215s2"},
      {U"\uFB01", U"fi"},
      {U"\uFB1D", U"\u05D9"},
      {U"\uFDFA",
       U"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 "
       U"\u0648\u0633\u0644\u0645"},
      {U"\uFDFB", U"\u062C\u0644 \u062C\u0644\u0627\u0644\u0647"},
      {U"\uFE8D", U"\u0627"},
      {U"\uFF21", U"A"},
      {U"\U0001D15E", U"\U0001D157"},
      {U"\U0001D400", U"A"},
      {U"\U0001F100", U"0."},
      {U"\U0001F130", U"A"},
      // Case stays; separate marks stay; letters without decomposition stay.
      {U"\u00C5ngstr\u00F6m", U"Angstrom"},
      {U"\u00C9COLE", U"ECOLE"},
      {U"e\u0301", U"e\u0301"},
      {U"\u0141\u00F3d\u017A", U"Lodz"},
      {U"\u00DE\u00F3r", U"\u00DEor"},
      {U"Stra\u00DFe", U"Stra\u00DFe"},
      {U"\u00D8rsted", U"\u00D8rsted"},
      // Ideographs other than U+4E00 are deleted from replacements.
      {U"\u3220", U"(\u4E00)"},
      {U"\u3221", U"()"},
      {U"\u3280", U"\u4E00"},
      {U"\u3281", U"\u3281"},
      {U"\uAC00", U"\uAC00"},
      {U"\u3131", U"\u1100"},
      {U"\u0340", U"\u0340"},
      {U"\uFF9E", U"\uFF9E"},
      {U"\uF900", U"\uF900"},
      {U"\u309B", U" "},
      {std::u32string(1, 0xD800), std::u32string(1, 0xD800)},
      {U"\uFFFE\uFFFF", U"\uFFFE\uFFFF"},
      {U"\u009F", U"\u009F"},
      // Decompositions from Unicode 6.1 on are not applied.
      {U"\U0001F16A\uA7F8", U"\U0001F16A\uA7F8"},
      // From U+20000 up everything is deleted.
      {U"a\U00020000b", U"ab"},
      {U"\U0002F800x\U000E0001\U000E0100\U0010FFFF"s + char32_t(0x110000) + char32_t(0xFFFFFFFF),
       U"x"},
  };
  // Each row goes through both entry points, so the copying and in-place forms must agree on every
  // row, including the empty row and rows whose output is longer or shorter than the input.
  for (const auto& row : rows) {
    EXPECT_EQ(strings::Normalize(row.input), row.output) << testing::PrintToString(row.input);
    std::u32string inplace = row.input;
    strings::NormalizeInplace(inplace);
    EXPECT_EQ(inplace, row.output);
  }
}

// The counts of the mapping as a whole: how many code points are mapped and
// how long their replacements are.
TEST(Normalize, MappingHasTheExpectedShape) {
  std::size_t bmp = 0;
  std::size_t plane1 = 0;
  std::size_t toSpace = 0;
  std::map<std::size_t, std::size_t> lengths;
  // Each code point is normalized alone; a result equal to the input counts as unmapped and is
  // skipped, so only changed code points add to the counts.
  for (char32_t c = 0; c <= 0x1FFFF; ++c) {
    const std::u32string out = strings::Normalize(std::u32string(1, c));
    if (out == std::u32string(1, c)) continue;
    // ASSERT stops at the first mapped code point below U+00A0, so the whole range up to U+009F
    // must pass through unchanged.
    ASSERT_GE(c, 0xA0u);
    (c <= 0xFFFF ? bmp : plane1)++;
    // lengths is keyed by replacement length in code points; for example, a code point replaced by
    // two letters adds one to lengths[2].
    ++lengths[out.size()];
    if (out == U" ") ++toSpace;
  }
  EXPECT_EQ(bmp, 3084u);
  EXPECT_EQ(plane1, 1101u);
  const std::map<std::size_t, std::size_t> expected = {
      {1, 3125}, {2, 653}, {3, 319}, {4, 66}, {5, 16}, {6, 3}, {7, 1}, {8, 1}, {18, 1}};
  // The per-length counts sum to 4185, the same as bmp plus plane1 (3084 + 1101), so every mapped
  // code point is accounted for and a change in any replacement length moves at least one entry.
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(toSpace, 65u);
}

// normSymbols is the pool that the decomposition reads from; it must be non-empty, hold at most
// 0x10000 entries and end with a zero entry.
TEST(Normalize, PoolEndsWithZero) {
  ASSERT_GT(strings::normSymbolsCount, 0u);
  EXPECT_LE(strings::normSymbolsCount, 0x10000u);
  EXPECT_EQ(strings::normSymbols[strings::normSymbolsCount - 1], 0u);
}

// For every code point up to U+1FFFF, normalizing the result a second time must give the same
// text, so no replacement may contain a code point that maps further.
TEST(Normalize, IsIdempotentOnEveryCodePoint) {
  for (char32_t c = 0; c <= 0x1FFFF; ++c) {
    const std::u32string once = strings::Normalize(std::u32string(1, c));
    ASSERT_EQ(strings::Normalize(once), once) << std::hex << "U+" << uint32_t(c);
  }
}

}  // namespace
