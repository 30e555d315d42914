/*
 * Tests strings::splitHNandStreet, which returns a house number and a street as views into its
 * input. It splits off a leading or trailing number token, separated by space or comma, and
 * otherwise returns an empty number with the whole text as the street. The rows pin inputs that
 * stay whole, such as a lone number, a leading space or a tab before the number, and show that
 * leading and trailing separators are trimmed from the street.
 */
#include "lumora/text/house_number.hpp"

#include <gtest/gtest.h>

#include "tests/text/range_error.hpp"

namespace {

// The expected number and street for one input; an empty number means that no split happened.
struct HouseNumberRow {
  std::string text;
  std::string houseNumber;
  std::string street;
};

TEST(SplitHNandStreet, SplitsLeadingOrTrailingNumber) {
  const HouseNumberRow rows[] = {
      {"12 Main St", "12", "Main St"},
      {"12, Main St", "12", "Main St"},
      {"Main St 12", "", "Main St 12"},
      {"\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430, 10", "10",
       "\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430"},
      {"\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430 10\u043A2", "10\u043A2",
       "\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430"},
      {"\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430", "",
       "\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430"},
      {"", "", ""},
      {"12", "", "12"},
      {"\u6771\u4EAC 1", "", "\u6771\u4EAC 1"},
      {" 12 Main St", "", "12 Main St"},
      {"\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430, ", "",
       "\u0443\u043B\u0438\u0446\u0430 \u041B\u0435\u043D\u0438\u043D\u0430"},
      {"ab \u0430\u0431 5", "5", "ab \u0430\u0431"},  // a tie takes the trailing path
      {"12a Main", "12a", "Main"},
      {"1-3 Main", "1-3", "Main"},
      {"Main\t12 St", "", "Main\t12 St"},  // a tab is no separator
  };
  for (const auto& row : rows) {
    const auto [number, street] = strings::splitHNandStreet(row.text);
    EXPECT_EQ(number, row.houseNumber) << row.text;
    EXPECT_EQ(street, row.street) << row.text;
  }
}

// Both results point into text itself: the number at its first byte and the street three bytes
// later, past "12" and one space, so text must outlive them.
TEST(SplitHNandStreet, ReturnsViewsIntoTheText) {
  const std::string text = "12 Main St";
  const auto [number, street] = strings::splitHNandStreet(text);
  EXPECT_EQ(number.data(), text.data());
  EXPECT_EQ(street.data(), text.data() + 3);
}

TEST(SplitHNandStreet, RejectsMalformedUtf8) {
  // Bytes that are not UTF-8 must raise the same range error that the UTF-8 decoder raises.
  expectRangeError([] { strings::splitHNandStreet("\xC3\x28"); }, kFromBytesError, "C3 28");
}

}  // namespace
