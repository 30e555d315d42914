/*
 * Tests the text encoders: coordinates and numbers written with six decimals whatever the C
 * numeric locale, six-decimal encoded polylines, padded base64, and the local time in ISO 8601.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <regex>

#include "lumora/model/text_forms.hpp"

namespace lumora::search {
namespace {

TEST(TextForms, CoordinatesWithSixDecimalsWhateverTheLocale) {
  EXPECT_EQ(toString(Point{13.4, 52.5}), "13.400000,52.500000");
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  // The German locale uses a comma as its decimal separator, so switching to it shows whether the
  // formatters follow LC_NUMERIC; the test stops here if that locale is not installed.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/setup makes it";
  // Rounding to six places turns -0.1234567 into -0.123457 and 1e-7 into 0.000000.
  EXPECT_EQ(toString(Point{-0.1234567, 1e-7}), "-0.123457,0.000000");
  EXPECT_EQ(formatDouble6(2.5), "2.500000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextForms, EncodedPolylineAtSixDecimals) {
  EXPECT_EQ(encodePolyline6({}), "");
  EXPECT_EQ(encodePolyline6({{-120.2, 38.5}}), "_izlhA~rlgdF");
  // The published five-decimal example, scaled to six decimals.
  EXPECT_EQ(encodePolyline6({{-120.2, 38.5}, {-120.95, 40.7}, {-126.453, 43.252}}),
            "_izlhA~rlgdF_{geC~ywl@_kwzCn`{nI");
}

TEST(TextForms, Base64WithPadding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {std::string("\xff\xfe\xfd\x00", 4), "//79AA=="}};
  for (const auto& [bytes, encoded] : cases) {
    EXPECT_EQ(base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<uint32_t>(bytes.size())),
              encoded);
  }
}

TEST(TextForms, LocalTimeInIso8601) {
  // Only the shape is checked, because the clock and zone vary: date, a T, time, then a signed
  // four-digit offset with no colon.
  EXPECT_TRUE(std::regex_match(getDateTimeISO8601(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})")));
}

}  // namespace
}  // namespace lumora::search
