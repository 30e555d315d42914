/*
 * Tests the search key that strings::normalize builds from UTF-8 and NormalizeAndSimplify builds
 * from UTF-32. The key is case-folded, compatibility forms and listed letters are reduced to base
 * letters, some marks are dropped and NUL is dropped. Table rows check both paths together, and
 * malformed UTF-8 must raise a range error. A sweep over every scalar value checks that the paths
 * agree and that a key is its own key, and one mixed text checks that keys are built code point by
 * code point.
 */
#include "lumora/text/search_key.hpp"

#include <gtest/gtest.h>

#include "lumora/text/utf.hpp"

#include "tests/text/range_error.hpp"
namespace {

using namespace std::string_literals;

struct SearchKeyRow {
  std::string input;
  std::string key;
};

TEST(Normalize, MakesSearchKeys) {
  const SearchKeyRow rows[] = {
      {"", ""},
      {"Stra\u00DFe", "strasse"},
      {"STRASSE", "strasse"},
      {"\u0141\u00F3d\u017A", "lodz"},
      {"\u00C6r\u00F8", "aero"},
      {"\u00DE\u00F3r", "por"},
      {"\u00D8rsted", "orsted"},
      {"\u0401\u043B\u043A\u0430", "\u0435\u043B\u043A\u0430"},
      {"\u0419", "\u0438"},
      {"\u0130stanbul", "istanbul"},
      {"e\u0301", "e"},
      {"e\u0308", "e\u0308"},
      {"\uFF11\uFF12", "12"},
      {"\uFF30\uFF4C\uFF41\uFF43\uFF45\u3000\uFF11", "place 1"},
      {"\u00BD", "1/2"},
      {"\u2116 5", "no 5"},
      {"\uFB01", "fi"},
      {"\u0390", "i"},
      {"a\U00020000b", "ab"},
      {"Main St, 5", "main st, 5"},
      {"a\0B"s, "ab"},
      {"\u6771\u4EAC", "\u6771\u4EAC"},
      {"\u039F\u03B4\u03CC\u03C2", "\u03BF\u03B4\u03BF\u03C3"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(strings::normalize(row.input), row.key) << row.input;
    EXPECT_EQ(strings::NormalizeAndSimplify(strings::toUtf32(row.input)), strings::toUtf32(row.key))
        << row.input;
  }
}

TEST(Normalize, RejectsMalformedUtf8) {
  // The three inputs are a bad continuation byte, a sequence cut short at the end, and an encoded
  // surrogate.
  for (const std::string bad : {"\xC3\x28", "abc\xE2\x82", "\xED\xA0\x80"}) {
    expectRangeError([&] { strings::normalize(bad); }, kFromBytesError,
                     testing::PrintToString(bad));
  }
}

// The UTF-8 path is a single fused pass; it must agree with the step-by-step
// pipeline on every code point, and keys must be fixed points.
TEST(NormalizeAndSimplify, AgreesWithUtf8PathAndIsIdempotentOnEveryCodePoint) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are skipped because toUtf8 rejects them with a range error.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u32string key = strings::NormalizeAndSimplify(std::u32string(1, c));
    ASSERT_EQ(strings::normalize(strings::toUtf8(std::u32string(1, c))), strings::toUtf8(key))
        << std::hex << "U+" << uint32_t(c);
    ASSERT_EQ(strings::NormalizeAndSimplify(key), key) << std::hex << "U+" << uint32_t(c);
  }
}

TEST(NormalizeAndSimplify, KeyOfTextIsConcatenationOfKeys) {
  // Since the key of the whole text must equal the concatenated keys of its code points, no code
  // point's key depends on its neighbours, not even that of a mark following a letter.
  const std::u32string text = U"Ærø \u00BD\uFF11 Stra\u00DFe \u0130 \u1F88 \U0001D400\u0301";
  std::u32string concatenated;
  for (char32_t c : text)
    concatenated += strings::NormalizeAndSimplify(std::u32string(1, c));
  EXPECT_EQ(strings::NormalizeAndSimplify(text), concatenated);
}

}  // namespace
