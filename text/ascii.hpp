// ASCII classification of code points, independent of the locale.
#pragma once

namespace strings {

inline bool IsNumberAscii(char32_t c) {
  return c >= U'0' && c <= U'9';
}

}  // namespace strings
