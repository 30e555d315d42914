// Compatibility decomposition without diacritics: folds each code point toward
// its plain base characters (Unicode 6.0.0 decompositions, marks and CJK
// ideographs other than U+4E00 deleted), keeping letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace strings {

// Replacement code points back to back; generated from the Unicode data.
extern const char32_t normSymbols[];
extern const std::size_t normSymbolsCount;

std::u32string Normalize(const std::u32string& input);

// Leaves `text` unchanged when building the result fails.
void NormalizeInplace(std::u32string& text);

namespace detail {

// The pool run of one code point: start index and count (0 when unmapped).
struct NormRun {
  std::uint16_t start;
  std::uint16_t count;
};

// Two-level table over U+0000..U+1FFFF, generated with the pool: the page
// (code point >> 8) selects a block of 256 runs; block 0 maps nothing.
extern const std::uint8_t kNormPageBlock[512];
extern const NormRun kNormRuns[][256];

inline NormRun normRun(char32_t c) {
  return kNormRuns[kNormPageBlock[c >> 8]][c & 0xFF];
}

// Code points from U+20000 up are deleted, those up to U+009F kept.
inline bool isDeletedByNormalize(char32_t c) {
  return (c >> 16) > 1;
}

}  // namespace detail
}  // namespace strings
