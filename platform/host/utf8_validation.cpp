#include "lumora/platform/host/utf8_validation.hpp"

#include <cstdint>

#include "lumora/platform/common/utf8_sequence.hpp"

namespace lumora::host {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the character at the start of `text`; 0 when it is none.
size_t characterLength(std::string_view text) {
  return static_cast<uint8_t>(text[0]) < 0x80 ? 1 : common::utf8SequenceLength(text);
}

// `text` with `rewrite` writing each byte that starts no well-formed
// character.
template <typename Rewrite>
std::string rewritingInvalidUtf8(std::string_view text, const Rewrite& rewrite) {
  std::string rewritten;
  rewritten.reserve(text.size() + 2 * kReplacement.size());
  while (!text.empty()) {
    const size_t length = characterLength(text);
    if (length == 0) {
      rewrite(rewritten, static_cast<uint8_t>(text[0]));
      text.remove_prefix(1);
    } else {
      rewritten += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return rewritten;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  // Mostly ASCII: one pass that the compiler vectorises settles it.
  uint8_t anyHigh = 0;
  for (const char c : text)
    anyHigh |= static_cast<uint8_t>(c);
  if (anyHigh < 0x80) return true;
  while (!text.empty()) {
    const size_t length = characterLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

bool isValidUtf8WithoutNul(std::string_view text) {
  return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

std::string replacingInvalidUtf8(std::string_view text) {
  return rewritingInvalidUtf8(text, [](std::string& out, uint8_t) { out += kReplacement; });
}

std::string escapingInvalidUtf8(std::string_view text) {
  return rewritingInvalidUtf8(text, [](std::string& out, uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  });
}

}  // namespace lumora::host
