/*
 * Splits a one-text address into a house number and a street. It counts letters, digits and all
 * code points, and the script with more letters decides where the number is looked for: before the
 * first separator, or after the last one. Texts are returned unsplit when the leading script's
 * letters plus the digits make up less than half of all code points.
 */
#include "lumora/text/house_number.hpp"

#include <algorithm>

#include "lumora/text/utf.hpp"

namespace strings {
namespace {

struct LetterCounts {
  std::size_t latin = 0;
  std::size_t cyrillic = 0;
  std::size_t digits = 0;
  std::size_t total = 0;
};

LetterCounts countLetters(std::string_view text) {
  LetterCounts counts;
  for (char32_t c : toUtf32(text)) {
    ++counts.total;
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
      ++counts.latin;
    } else if (c >= 0x0410 && c <= 0x044F) {
      ++counts.cyrillic;
    } else if (c >= U'0' && c <= U'9') {
      ++counts.digits;
    }
  }
  return counts;
}

bool isHouseNumberSeparator(char b) {
  return b == ' ' || b == ',';
}
bool isDigit(char b) {
  return b >= '0' && b <= '9';
}

constexpr std::string_view kSeparators = " ,";

}  // namespace

std::pair<std::string_view, std::string_view> splitHNandStreet(std::string_view text) {
  const std::pair<std::string_view, std::string_view> noSplit{{}, text};
  const LetterCounts counts = countLetters(text);
  // Example: "12, Main St" has 6 latin letters, 2 digits and 11 code points, and 8 is not below
  // 11/2 = 5, so the split goes on.
  if (std::max(counts.latin, counts.cyrillic) + counts.digits < counts.total / 2) return noSplit;

  if (counts.latin > counts.cyrillic) {
    const std::size_t sep = text.find_first_of(kSeparators);
    if (sep == std::string_view::npos) return noSplit;
    if (sep != 0 && !isDigit(text[0])) return noSplit;
    std::size_t streetBegin = sep;
    while (streetBegin < text.size() && isHouseNumberSeparator(text[streetBegin]))
      ++streetBegin;
    // "12, Main St" gives ("12", "Main St"), because the separator run ", " is skipped.
    return {text.substr(0, sep), text.substr(streetBegin)};
  }

  // Ties take this branch, including texts with no counted letters: "10 20" gives house number
  // "20" and street "10".
  const std::size_t sep = text.find_last_of(kSeparators);
  if (sep == std::string_view::npos) return noSplit;
  if (sep + 1 < text.size() && !isDigit(text[sep + 1])) return noSplit;
  std::size_t streetEnd = sep + 1;
  while (streetEnd > 0 && isHouseNumberSeparator(text[streetEnd - 1]))
    --streetEnd;
  return {text.substr(sep + 1), text.substr(0, streetEnd)};
}

}  // namespace strings
