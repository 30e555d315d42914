// The code points that separate query tokens, and those that separate the
// parts of a house number.
#pragma once

namespace search {

struct Delimiters {
  bool operator()(char32_t c) const {
    if (c <= 0x2F || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0xBF)) {
      return true;
    }
    switch (c) {
      case 0x061F:
      case 0x0F0B:
      case 0x200B:
      case 0x200C:
      case 0x200D:
      case 0x200E:
      case 0x2013:
      case 0x2014:
      case 0x2018:
      case 0x2019:
      case 0x201C:
      case 0x201D:
      case 0x201E:
      case 0x2116:
      case 0x2192:
      case 0x2212:
      case 0x3000:
      case 0x3001:
      case 0x300C:
      case 0x300D:
      case 0x30FB:
      case 0xFF08:
      case 0xFF09:
      case 0xFFFD:
        return true;
      default:
        return false;
    }
  }
};

struct HNSeparator {
  bool operator()(char32_t c) const { return c == U'-' || c == U'/' || c == U'\\'; }
};

}  // namespace search
