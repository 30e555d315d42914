// Outside text quoted in error messages: valid UTF-8, control characters and
// bad bytes escaped, cut between whole characters.
#include "lumora/platform/common/message_excerpt.hpp"

#include <gtest/gtest.h>

#include "tests/support/printable_text.hpp"

namespace lumora::common {
namespace {

TEST(MessageExcerptTest, EscapesWhatATerminalWouldActOnAndCutsBetweenCharacters) {
  const struct {
    std::string text;
    size_t maxBytes;
    std::string shown;
  } cases[] = {
      {"Ünïcode ok", 80, "Ünïcode ok"},
      {"\x1b[31mred\x1b[0m\r\n", 80, "\\x1b[31mred\\x1b[0m\\x0d\\x0a"},
      {std::string("nul\0del\x7f", 8), 80, "nul\\x00del\\x7f"},
      {"c1 \xC2\x9B"
       "2J",
       80, "c1 \\u009b2J"},
      {"bad \xFF \xC0\xAF \xED\xA0\x80 \xE2\x82", 80,
       "bad \\xff \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82"},
      {"back\\slash", 80, "back\\\\slash"},
      // Exactly the limit: whole; one byte over: cut, with room for "…".
      {"abcdé", 6, "abcdé"},
      {"abcdéf", 6, "abc…"},
      {"ab€€x", 8, "ab€…"},
      {"ab\x1b\x1b", 9, "ab\\x1b…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto shown = messageExcerpt(c.text, c.maxBytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.maxBytes);
    EXPECT_TRUE(test::isPrintableUtf8(shown));
  }
}

TEST(MessageExcerptTest, AHugeTextCostsOnlyTheExcerpt) {
  const std::string huge(1 << 20, '\x1b');
  EXPECT_EQ(messageExcerpt(huge, 10), "\\x1b…");
}

}  // namespace
}  // namespace lumora::common
