/*
 * Checks ValueConverter in both directions between JSON text and feature values. Every JSON kind
 * must read to its value type, output must be compact JSON with sorted keys, malformed or deeply
 * nested input must be refused, and invalid UTF-8 must be replaced on output.
 */
#include <gtest/gtest.h>

#include "lumora/platform/common/value_converter.hpp"

namespace lumora::common {
namespace {

using feature::value;

TEST(ValueConverter, ReadsEveryKindOfValue) {
  auto parsed = ValueConverter::fromJson(
      R"({"b":true,"u":18446744073709551615,"i":-5,"d":2.5,"s":"t\u00e9","l":[null,1],"m":{}})");
  ASSERT_TRUE(parsed);
  const auto& map = parsed->get<feature::map>();
  EXPECT_EQ(map.at("b"), value(true));
  // This is the largest uint64_t, so it must be read as unsigned rather than overflow a signed
  // integer.
  EXPECT_EQ(map.at("u"), value(uint64_t{18446744073709551615u}));
  EXPECT_EQ(map.at("i"), value(int64_t{-5}));
  EXPECT_EQ(map.at("d"), value(2.5));
  EXPECT_EQ(map.at("s"), value("t\xc3\xa9"));
  // The non-negative 1 in the list reads as uint64_t, while -5 above reads as int64_t.
  EXPECT_EQ(map.at("l"), value(feature::list{feature::null_type{}, uint64_t{1}}));
  EXPECT_EQ(map.at("m"), value(feature::map{}));
}

TEST(ValueConverter, WritesCompactJsonWithSortedKeys) {
  feature::map map{{"z", 1}, {"a", feature::list{"x", 2.0, false}}, {"n", feature::null_type{}}};
  // The keys z, a, n come out as a, n, z; the real 2.0 keeps its ".0" in the output.
  EXPECT_EQ(ValueConverter::toJson(map), R"({"a":["x",2.0,false],"n":null,"z":1})");
}

TEST(ValueConverter, RejectsMalformedAndTooDeepDocuments) {
  for (std::string_view bad : {"", "{", "[1,]", "{\"a\":1} x", "nul"}) {
    EXPECT_FALSE(ValueConverter::fromJson(bad)) << bad;
  }
  // These 100,000 arrays are balanced, so the input is refused for its nesting depth alone.
  std::string deep(100000, '[');
  EXPECT_FALSE(ValueConverter::fromJson(deep + std::string(100000, ']')));
}

TEST(ValueConverter, ReplacesInvalidUtf8WhenWriting) {
  // 0xFF never appears in valid UTF-8, so it is written as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(ValueConverter::toJson(value("a\xff"
                                         "b")),
            "\"a\xef\xbf\xbd"
            "b\"");
}

}  // namespace
}  // namespace lumora::common
