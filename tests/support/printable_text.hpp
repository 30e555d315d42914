// What a message that quotes outside text must be: well-formed UTF-8 without
// control characters that a terminal would act on.
#pragma once

#include <string_view>

#include "lumora/platform/common/utf8_sequence.hpp"

namespace lumora::test {

inline bool isPrintableUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = common::utf8SequenceLength(text);
    const auto lead = static_cast<unsigned char>(text[0]);
    if (length == 0 || lead < 0x20 || lead == 0x7F) return false;
    // U+0080-U+009F.
    if (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace lumora::test
