#include "lumora/platform/common/message_excerpt.hpp"

#include <cstdint>

#include "lumora/platform/common/utf8_sequence.hpp"

namespace lumora::common {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

std::string escaped(const char* prefix, uint8_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string(prefix) + kHex[value >> 4] + kHex[value & 0xF];
}

// How one character or stray byte at the start of `rest` appears in a
// message; `consumed` is how many bytes of `rest` it stands for.
std::string shown(std::string_view rest, size_t& consumed) {
  const size_t length = utf8SequenceLength(rest);
  const auto lead = static_cast<uint8_t>(rest[0]);
  consumed = length == 0 ? 1 : length;
  if (length == 0 || lead < 0x20 || lead == 0x7F) return escaped("\\x", lead);
  if (lead == '\\') return "\\\\";
  // U+0080-U+009F: C2 80 .. C2 9F.
  const auto second = length == 2 ? static_cast<uint8_t>(rest[1]) : 0;
  if (lead == 0xC2 && second < 0xA0) return escaped("\\u00", second);
  return std::string(rest.substr(0, length));
}

}  // namespace

std::string messageExcerpt(std::string_view text, size_t maxBytes) {
  std::string excerpt;
  size_t roomForEllipsis = 0;  // the longest prefix that an ellipsis may follow
  for (size_t at = 0; at < text.size();) {
    size_t consumed = 0;
    const auto piece = shown(text.substr(at), consumed);
    if (excerpt.size() + piece.size() > maxBytes) {
      excerpt.resize(roomForEllipsis);
      return excerpt += kEllipsis;
    }
    excerpt += piece;
    at += consumed;
    if (excerpt.size() + kEllipsis.size() <= maxBytes) roomForEllipsis = excerpt.size();
  }
  return excerpt;
}

}  // namespace lumora::common
