/*
 * Decodes one UTF-8 character from its lead byte and continuation bits and refuses any form that
 * is overlong, a surrogate or above U+10FFFF.
 */
#include "lumora/platform/common/utf8_sequence.hpp"

#include <cstdint>

namespace lumora::common {

size_t utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length;
  uint32_t point;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07;
  } else {
    return 0;
  }
  if (length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    point = point << 6 | (next & 0x3F);
  }
  // Indexed by length: bytes C0 80 decode to 0, below 0x80, so that overlong form of NUL gives 0.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace lumora::common
