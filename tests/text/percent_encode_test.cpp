/*
 * Tests strings::percentEncode: ASCII letters, digits and the characters -._~ are kept, and every
 * other byte, including NUL and bytes above 0x7F, becomes % followed by two lowercase hex digits.
 */
#include "lumora/text/percent_encode.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(PercentEncode, KeepsUnreservedAndEscapesTheRest) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"Main St;5", "Main%20St%205"},
      {"a-b.c_d~e", "a-b.c_d~e"},
      {"\xFF", "%ff"},
      {"\0"s, "%00"},
      {"%/+?&=#", "%25%2f%2b%3f%26%3d%23"},
      {"\xC3\xA9", "%c3%a9"},
      {"AZaz09", "AZaz09"},
  };
  for (const auto& [in, out] : rows)
    EXPECT_EQ(strings::percentEncode(in), out) << in;
}

}  // namespace
