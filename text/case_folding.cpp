/*
 * Folds code points to lower case. LowerUniChar looks in a page table for pages that have one,
 * handles the U+FBxx ligatures and the Deseret range by value, and returns other code points
 * unchanged. A 0 result marks a fold to several code points, which findFullFold finds by binary
 * search. MakeLowerCase sends each code point through foldInto, which combines both paths.
 */
#include "lumora/text/case_folding.hpp"

#include <algorithm>

namespace strings {
namespace {

// A page without a table gives null, so LowerUniChar goes on to its range checks instead of
// indexing a table.
const std::uint16_t* pageTable(char32_t page) {
  switch (page) {
    case 0x00:
      return small00;
    case 0x01:
      return small01;
    case 0x02:
      return small02;
    case 0x03:
      return small03;
    case 0x04:
      return small04;
    case 0x05:
      return small05;
    case 0x10:
      return small10;
    case 0x1E:
      return small1e;
    case 0x1F:
      return small1f;
    case 0x21:
      return small21;
    case 0x24:
      return small24;
    case 0x2C:
      return small2c;
    case 0xA6:
      return smalla6;
    case 0xA7:
      return smalla7;
    case 0xFF:
      return smallff;
    default:
      return nullptr;
  }
}

}  // namespace

char32_t LowerUniChar(char32_t c) {
  const char32_t page = c >> 8;
  // For U+00C9, page c >> 8 is 0x00 and the index c & 0xFF is 0xC9. The table entry is the fold,
  // or 0 when the fold takes several code points.
  if (const std::uint16_t* table = pageTable(page)) return table[c & 0xFF];
  if (page == 0xFB) {
    // Latin and Armenian ligatures fold to several code points.
    const bool ligature = (c >= 0xFB00 && c <= 0xFB06) || (c >= 0xFB13 && c <= 0xFB17);
    // The 0 makes foldInto look the ligature up in kFullFolds rather than append a single code
    // point.
    return ligature ? 0 : c;
  }
  if (c >= 0x10400 && c <= 0x10427) return c + 0x28;  // Deseret capitals
  return c;
}

namespace detail {

// lower_bound only works because kFullFolds is sorted by `from`. A code point with no entry lands
// past it or on a different `from`, and the function then returns null.
const FullFold* findFullFold(char32_t c) {
  const FullFold* end = kFullFolds + kFullFoldCount;
  const FullFold* it = std::lower_bound(kFullFolds, end, c,
                                        [](const FullFold& f, char32_t v) { return f.from < v; });
  return it != end && it->from == c ? it : nullptr;
}

}  // namespace detail

std::u32string MakeLowerCase(const std::u32string& s) {
  std::u32string result;
  // The reservation is only a lower bound, because a full fold appends up to three code points for
  // one input code point.
  result.reserve(s.size());
  for (char32_t c : s)
    detail::foldInto(c, [&](char32_t x) { result.push_back(x); });
  return result;
}

void MakeLowerCaseInplace(std::u32string& s) {
  s = MakeLowerCase(s);
}

}  // namespace strings
