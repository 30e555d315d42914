// Case folding of code points and UTF-32 strings: Unicode full case folding
// (statuses C and F) limited to a fixed set of pages, without Turkic rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace strings {

// Page tables, indexed by the low 8 bits of a code point of page U+hh00: the
// simple fold, or 0 when the fold has several code points. Generated.
extern const std::uint16_t small00[256];
extern const std::uint16_t small01[256];
extern const std::uint16_t small02[256];
extern const std::uint16_t small03[256];
extern const std::uint16_t small04[256];
extern const std::uint16_t small05[256];
extern const std::uint16_t small10[256];
extern const std::uint16_t small1e[256];
extern const std::uint16_t small1f[256];
extern const std::uint16_t small21[256];
extern const std::uint16_t small24[256];
extern const std::uint16_t small2c[256];
extern const std::uint16_t smalla6[256];
extern const std::uint16_t smalla7[256];
extern const std::uint16_t smallff[256];

// The fold of c when it is one code point; 0 when it has several (and for U+0000).
char32_t LowerUniChar(char32_t c);

std::u32string MakeLowerCase(const std::u32string& s);
void MakeLowerCaseInplace(std::u32string& s);

namespace detail {

// A fold to two or three code points (CaseFolding.txt status F).
struct FullFold {
  char32_t from;
  std::uint8_t length;
  char32_t to[3];
};

// Sorted by `from`; generated.
extern const FullFold kFullFolds[];
extern const std::size_t kFullFoldCount;

// The full fold of a code point whose LowerUniChar is 0; null for U+0000.
const FullFold* findFullFold(char32_t c);

// Appends the full fold of c to `out` through `append`.
template <typename Append>
inline void foldInto(char32_t c, Append&& append) {
  const char32_t lower = LowerUniChar(c);
  if (lower != 0) {
    append(lower);
  } else if (const FullFold* fold = findFullFold(c)) {
    for (std::uint8_t i = 0; i < fold->length; ++i)
      append(fold->to[i]);
  }
}

}  // namespace detail
}  // namespace strings
