// Percent-encoding of URL parts and names: every byte a caller does not keep
// becomes "%" and two hex digits.
#pragma once

#include <string>
#include <string_view>

namespace lumora::common {

// The unreserved bytes of a URL: ASCII letters and digits, and "-._~".
constexpr bool isUnreservedUrlByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

enum class HexDigits { Lower, Upper };

// Keeps the bytes `kept` accepts and writes every other one as "%xx".
template <typename Kept>
std::string percentEncode(std::string_view text, Kept kept, HexDigits digits = HexDigits::Lower) {
  const char* hex = digits == HexDigits::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (kept(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace lumora::common
