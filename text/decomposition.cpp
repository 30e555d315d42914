/*
 * Normalize copies code points up to U+009F as they are and drops every code point from U+20000
 * up. Every other code point is replaced by its run of code points in normSymbols, or kept when
 * its run is empty.
 */
#include "lumora/text/decomposition.hpp"

namespace strings {
namespace {

// Appends `count` consecutive pool entries starting at `start`; a run of count 0 appends nothing.
void w(std::u32string& output, std::uint16_t start, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i)
    output.push_back(normSymbols[start + i]);
}

}  // namespace

std::u32string Normalize(const std::u32string& input) {
  std::u32string output;
  output.reserve(input.size());
  for (char32_t c : input) {
    // Code points up to U+009F skip the table lookup entirely and are copied through unchanged.
    if (c <= 0x9F) {
      output.push_back(c);
    } else if (!detail::isDeletedByNormalize(c)) {
      const detail::NormRun run = detail::normRun(c);
      if (run.count != 0) {
        w(output, run.start, run.count);
      } else {
        output.push_back(c);
      }
    }
  }
  return output;
}

void NormalizeInplace(std::u32string& text) {
  text = Normalize(text);
}

}  // namespace strings
