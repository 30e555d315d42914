/*
 * Tests strings::validUtf8, which returns its input with ill-formed UTF-8 replaced by the
 * replacement character, whose three bytes are r. A truncated but otherwise valid prefix becomes
 * one replacement, while overlong, surrogate and out-of-range sequences and stray continuation
 * bytes give one replacement per byte. Each input is also passed as a temporary string, and both
 * calls must give the same output, which must decode without error.
 */
#include "lumora/text/valid_utf8.hpp"

#include <gtest/gtest.h>

#include "lumora/text/utf.hpp"

namespace strings {
namespace {

TEST(ValidUtf8, EachMaximalBadSequenceBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {"", ""},
      {"plain ascii text, longer than a word", "plain ascii text, longer than a word"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},      // cut short at the end
      {"\xE2\x82", r},  // a valid prefix counts once
      {"\xE2\x82"
       "abcdefgh",
       r + "abcdefgh"},
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\x80\x80", r + r},                  // stray continuations
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    const std::string output = validUtf8(c.input);
    EXPECT_EQ(output, c.output) << testing::PrintToString(c.input);
    // The repaired output must be accepted by the strict decoder, which throws on any ill-formed
    // byte.
    EXPECT_NO_THROW(strings::toUtf32(output));
    // A text handed over whole is repaired alike.
    EXPECT_EQ(validUtf8(std::string(c.input)), c.output) << testing::PrintToString(c.input);
  }
}

TEST(ValidUtf8, BadByteFoundAtEveryPositionOfShortTexts) {
  const std::string r = "\xEF\xBF\xBD";
  // Sizes 1 to 17 put a single 0xFF byte at every offset of a run of 'a' bytes, and only that byte
  // may be replaced, with every 'a' kept in place.
  for (size_t size = 1; size <= 17; ++size) {
    for (size_t at = 0; at < size; ++at) {
      std::string input(size, 'a');
      input[at] = '\xFF';
      const std::string expected = std::string(at, 'a') + r + std::string(size - at - 1, 'a');
      EXPECT_EQ(validUtf8(input), expected) << size << " " << at;
      EXPECT_EQ(validUtf8(std::string(input)), expected) << size << " " << at;
    }
  }
}

}  // namespace
}  // namespace strings
