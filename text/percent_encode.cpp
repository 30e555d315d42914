#include "text/percent_encode.hpp"

namespace strings {
namespace {

bool isUnreserved(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
         b == '.' || b == '_' || b == '~';
}

}  // namespace

std::string percentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) {
    if (isUnreserved(b)) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    if (b == ';') b = ' ';
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

}  // namespace strings
