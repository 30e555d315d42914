// Conversion between UTF-8 byte text and UTF-32 code-point strings.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace strings {

// Decodes well-formed UTF-8; anything else raises std::range_error
// "wstring_convert: from_bytes error".
std::u32string toUtf32(std::string_view text);

// Encodes Unicode scalar values; a surrogate or a value above U+10FFFF raises
// std::range_error "wstring_convert: to_bytes error".
std::string toUtf8(const std::u32string& text);

// What `convert` returns, or nothing when the text it converts is not valid
// UTF-8 (or not Unicode): the one place that turns the text layer's
// std::range_error into a value.
template <typename Convert>
std::optional<std::invoke_result_t<Convert>> ifValidText(Convert&& convert) {
  try {
    return convert();
  } catch (const std::range_error&) {
    return std::nullopt;
  }
}

}  // namespace strings
