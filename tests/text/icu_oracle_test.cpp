// Compares the generated tables, code point by code point, with ICU's own
// Unicode data restricted by the same rules.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "lumora/text/case_folding.hpp"
#include "lumora/text/decomposition.hpp"

namespace {

// Converts ICU's UTF-16 string to UTF-32 by reading the code point at each index and advancing by
// its UTF-16 length of one or two units.
std::u32string toU32(const icu::UnicodeString& s) {
  std::u32string out;
  for (int32_t i = 0; i < s.length();) {
    const UChar32 c = s.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

// True only for code points assigned with an age of at most 6.0, so decompositions of later
// additions are left out of the expectation.
bool assignedByUnicode6(char32_t c) {
  if (u_charType(c) == U_UNASSIGNED) return false;
  UVersionInfo age;
  u_charAge(c, age);
  return age[0] < 6 || (age[0] == 6 && age[1] == 0);
}

bool isMark(char32_t c) {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Deleted ideographs are the ranges U+3400 to U+4DBF, U+4E00 to U+9FFF and U+20000 to U+2FFFF,
// except U+4E00, which is kept.
bool isDeletedIdeograph(char32_t c) {
  return ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
          (c >= 0x20000 && c <= 0x2FFFF)) &&
         c != 0x4E00;
}

// Normalizes a one-code-point string with ICU's shared NFKD instance.
icu::UnicodeString nfkdOf(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  return nfkd->normalize(icu::UnicodeString(UChar32(c)), status);
}

// NFKD of the code point alone, without marks and ideographs other than U+4E00;
// the code point itself when nothing is left.
std::u32string expectedDecomposition(char32_t c) {
  // The rules apply in order. Code points up to U+009F map to themselves, anything from U+20000 up
  // maps to nothing, and the two stroked L letters get L and l. Precomposed Hangul syllables stay
  // as they are, and so do code points not assigned by 6.0.
  const std::u32string self(1, c);
  if (c <= 0x9F) return self;
  if (c >= 0x20000) return {};
  if (c == 0x0141) return U"L";
  if (c == 0x0142) return U"l";
  if (c >= 0xAC00 && c <= 0xD7A3) return self;
  if (!assignedByUnicode6(c)) return self;
  std::u32string kept;
  for (char32_t x : toU32(nfkdOf(c))) {
    if (!isMark(x) && !isDeletedIdeograph(x)) kept.push_back(x);
  }
  return kept.empty() ? self : kept;
}

TEST(IcuOracle, DecompositionTableMatchesIcuNfkd) {
  // withCapital counts mapped code points whose replacement holds an uppercase or titlecase
  // letter, which shows that the mapping keeps case instead of folding it.
  std::size_t withCapital = 0;
  for (char32_t c = 0; c <= 0x1FFFF; ++c) {
    const std::u32string expected = expectedDecomposition(c);
    const std::u32string actual = strings::Normalize(std::u32string(1, c));
    ASSERT_EQ(actual, expected) << std::hex << "U+" << uint32_t(c);
    // Unmapped code points are skipped, so only real replacements are checked for capitals.
    if (actual == std::u32string(1, c)) continue;
    for (char32_t x : actual) {
      if (u_isupper(x) || u_istitle(x)) {
        ++withCapital;
        break;
      }
    }
  }
  EXPECT_EQ(withCapital, 1083u);
}

// Of the code points with a Unicode 6.0 decomposition, 45 decompose into marks
// only and 789 into deleted ideographs only, so they stay unmapped; 112 keep
// something besides their deleted ideographs.
TEST(IcuOracle, DecompositionRuleCountsMatch) {
  std::size_t marksOnly = 0;
  std::size_t ideographsOnly = 0;
  std::size_t losingIdeographs = 0;
  // The loop applies the same exclusions as expectedDecomposition and counts only code points that
  // NFKD changes.
  for (char32_t c = 0xA0; c <= 0x1FFFF; ++c) {
    if (!assignedByUnicode6(c) || (c >= 0xAC00 && c <= 0xD7A3)) continue;
    const std::u32string decomposed = toU32(nfkdOf(c));
    if (decomposed == std::u32string(1, c)) continue;
    const bool allMarks = std::all_of(decomposed.begin(), decomposed.end(), isMark);
    const bool allIdeographs =
        std::all_of(decomposed.begin(), decomposed.end(), isDeletedIdeograph);
    const bool someIdeographs =
        std::any_of(decomposed.begin(), decomposed.end(), isDeletedIdeograph);
    if (allMarks) ++marksOnly;
    if (allIdeographs) ++ideographsOnly;
    // losingIdeographs counts mixed results, where deleting the ideographs still leaves some other
    // code point behind.
    if (someIdeographs && !allIdeographs) ++losingIdeographs;
  }
  EXPECT_EQ(marksOnly, 45u);
  EXPECT_EQ(ideographsOnly, 789u);
  EXPECT_EQ(losingIdeographs, 112u);
}

TEST(IcuOracle, DecompositionDeletesFromU20000Up) {
  // The samples span the deleted range and include values above U+10FFFF that are not code points
  // at all; each must normalize to the empty string.
  for (char32_t c :
       {0x20000u, 0x2A6D6u, 0x2F800u, 0xE0001u, 0xE0100u, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(strings::Normalize(std::u32string(1, c)), U"") << std::hex << uint32_t(c);
  }
}

// Unicode's own folding of the covered letters (statuses C and F).
std::u32string icuFullFold(char32_t c) {
  // u_strFoldCase works on UTF-16, so the code point is first written as one or two units;
  // U_FOLD_CASE_DEFAULT gives full folding, so one code point can become several.
  UChar in[2];
  int32_t inLength = 0;
  U16_APPEND_UNSAFE(in, inLength, c);
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(out, 8, in, inLength, U_FOLD_CASE_DEFAULT, &status);
  // EXPECT_TRUE reports an ICU error but does not stop the test.
  EXPECT_TRUE(U_SUCCESS(status));
  return toU32(icu::UnicodeString(out, length));
}

// Code points in the covered pages that the folding leaves as they are;
// ExceptionsAreLettersUnicodeFolds checks that ICU does fold those it knows.
const char32_t kUnfolded[] = {
    0x0528, 0x10C7, 0x10CD, 0x2C2F, 0xA796, 0xA798, 0xA79A, 0xA79C, 0xA79E, 0xA7AB,
    0xA7AC, 0xA7AD, 0xA7AE, 0xA7B0, 0xA7B1, 0xA7B2, 0xA7B3, 0xA7B4, 0xA7B6, 0xA7B8,
    0xA7BA, 0xA7BC, 0xA7BE, 0xA7C0, 0xA7C2, 0xA7C4, 0xA7C5, 0xA7C6, 0xA7C7, 0xA7C9,
    0xA7CB, 0xA7CC, 0xA7D0, 0xA7D6, 0xA7D8, 0xA7DA, 0xA7DC, 0xA7F5,
};

// Pages are matched on c >> 8, so 0x1E covers U+1E00 through U+1EFF; U+10400 through U+10427 is
// covered as well.
bool inFoldedPages(char32_t c) {
  static const char32_t pages[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E,
                                   0x1F, 0x21, 0x24, 0x2C, 0xA6, 0xA7, 0xFB, 0xFF};
  return std::find(std::begin(pages), std::end(pages), c >> 8) != std::end(pages) ||
         (c >= 0x10400 && c <= 0x10427);
}

std::u32string expectedFold(char32_t c) {
  // U+0000 folds to the empty string.
  if (c == 0) return {};
  if (!inFoldedPages(c) ||
      std::find(std::begin(kUnfolded), std::end(kUnfolded), c) != std::end(kUnfolded)) {
    return std::u32string(1, c);
  }
  return icuFullFold(c);
}

TEST(IcuOracle, CaseFoldingMatchesIcuInTheCoveredPages) {
  std::size_t folded = 0;
  for (char32_t c = 0; c <= 0x1FFFF; ++c) {
    const std::u32string expected = expectedFold(c);
    ASSERT_EQ(strings::MakeLowerCase(std::u32string(1, c)), expected)
        << std::hex << "U+" << uint32_t(c);
    // LowerUniChar must return the fold when it is a single code point, and 0 when the fold is
    // several code points or empty, as it is for U+0000.
    const char32_t single = expected.size() == 1 ? expected[0] : 0;
    ASSERT_EQ(strings::LowerUniChar(c), single) << std::hex << "U+" << uint32_t(c);
    if (expected != std::u32string(1, c)) ++folded;
  }
  // At least 1000 code points must actually change, so a folding that maps nothing cannot pass.
  EXPECT_GT(folded, 1000u);
}

TEST(IcuOracle, ExceptionsAreLettersUnicodeFolds) {
  // Each kept letter is one that Unicode folds (or, for those new in 16.0,
  // that the data here does not know yet).
  for (char32_t c : kUnfolded) {
    const bool known = u_charType(c) != U_UNASSIGNED;
    if (known) {
      // ICU's fold must differ from the letter, so each listed exception departs from Unicode's
      // folding.
      EXPECT_NE(icuFullFold(c), std::u32string(1, c)) << std::hex << uint32_t(c);
    }
  }
}

}  // namespace
