/*
 * Both conversions run the single-code-point codec in a loop, so they raise its range_error.
 */
#include "lumora/text/utf.hpp"

#include "lumora/text/utf8_codec.hpp"

namespace strings {

std::u32string toUtf32(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the output length.
  out.reserve(text.size());
  auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p != end)
    out.push_back(detail::decodeUtf8(p, end));
  return out;
}

std::string toUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text)
    detail::appendUtf8(out, cp);
  return out;
}

}  // namespace strings
