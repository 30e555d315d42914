/*
 * Tests strings::toUtf32 and strings::toUtf8. Decoding keeps NUL and a leading byte order mark as
 * ordinary code points. It raises std::range_error with the from_bytes message for overlong forms,
 * surrogates, values above U+10FFFF, stray or missing continuation bytes and invalid lead bytes.
 * Encoding produces shortest forms and raises the to_bytes error for surrogates and values above
 * U+10FFFF. A round trip over all scalar values ties the two together.
 */
#include "lumora/text/utf.hpp"

#include <gtest/gtest.h>

#include "tests/text/range_error.hpp"
namespace {

using namespace std::string_literals;

struct DecodeCase {
  std::string bytes;
  std::u32string codePoints;
};

TEST(ToUtf32, DecodesWellFormedText) {
  const DecodeCase cases[] = {
      {"", U""},
      {"a\0b"s, U"a\0b"s},
      {"\xC3\xA9", U"\u00E9"},
      {"\xEF\xBB\xBF\x41", U"\uFEFF\u0041"},
      {"\xE0\xA0\x80", U"\u0800"},
      {"\xED\x9F\xBF", U"\uD7FF"},
      {"\xF0\x90\x80\x80", U"\U00010000"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"\xD0\x99x\xE6\x9D\xB1", U"\u0419x\u6771"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strings::toUtf32(c.bytes), c.codePoints);
}

TEST(ToUtf32, RejectsMalformedTextWithRangeError) {
  const std::string cases[] = {
      "\xC0\x80",              // overlong
      "\xE0\x80\x80",          // overlong
      "\xC1\xBF",              // overlong
      "\xED\xA0\x80",          // surrogate
      "\xF4\x90\x80\x80",      // above U+10FFFF
      "\xF8\x88\x80\x80\x80",  // five-byte form
      "\x80",                  // lone continuation
      "ab\xC3",                // cut short
      "\xE2\x82",              // cut short
      "\xC3\x28",              // bad continuation
      "\xF5\x80\x80\x80",      // lead byte F5
      "\xFF",
  };
  for (const auto& bytes : cases) {
    expectRangeError([&] { strings::toUtf32(bytes); }, kFromBytesError,
                     testing::PrintToString(bytes));
  }
}

TEST(ToUtf8, EncodesShortestForms) {
  // The rows sit at the edges of each encoded length from one to four bytes, so a wrong length
  // choice shows at a boundary.
  const DecodeCase cases[] = {
      {"", U""},
      {"a\0b"s, U"a\0b"s},
      {"\x7F", U"\x7F"},
      {"\xC2\x80", U"\u0080"},
      {"\xDF\xBF", U"\u07FF"},
      {"\xEF\xBF\xBF", U"\uFFFF"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strings::toUtf8(c.codePoints), c.bytes);
}

TEST(ToUtf8, RejectsNonScalarValuesWithRangeError) {
  const std::u32string cases[] = {
      std::u32string(1, 0xD800),
      std::u32string(1, 0xDFFF),
      std::u32string(1, 0x110000),
      U"ok"s + char32_t(0xFFFFFFFF),
  };
  for (const auto& text : cases) {
    expectRangeError([&] { strings::toUtf8(text); }, kToBytesError, testing::PrintToString(text));
  }
}

TEST(Utf, RoundTripsEveryScalarValue) {
  std::u32string all;
  // The string holds every scalar value once, in ascending order, so one encode and decode pair
  // checks them all.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
  }
  EXPECT_EQ(strings::toUtf32(strings::toUtf8(all)), all);
}

}  // namespace
