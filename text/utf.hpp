// Conversion between UTF-8 byte text and UTF-32 code-point strings.
#pragma once

#include <string>
#include <string_view>

namespace strings {

// Decodes well-formed UTF-8; anything else raises std::range_error
// "wstring_convert: from_bytes error".
std::u32string toUtf32(std::string_view text);

// Encodes Unicode scalar values; a surrogate or a value above U+10FFFF raises
// std::range_error "wstring_convert: to_bytes error".
std::string toUtf8(const std::u32string& text);

}  // namespace strings
