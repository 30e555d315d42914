// Single-code-point UTF-8 decoding and encoding shared by the conversions and
// the fused search-key path.
#pragma once

#include <stdexcept>
#include <string>

namespace strings::detail {

[[noreturn]] inline void throwFromBytesError() {
  throw std::range_error("wstring_convert: from_bytes error");
}

[[noreturn]] inline void throwToBytesError() {
  throw std::range_error("wstring_convert: to_bytes error");
}

inline bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Decodes the sequence at `p` (which must be before `end`) and advances `p` past
// it. Accepts exactly the well-formed sequences of Unicode Table 3-7.
inline char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char lead = *p;
  if (lead < 0x80) {
    ++p;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) secondMin = 0xA0;  // overlong
    if (lead == 0xED) secondMax = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) secondMin = 0x90;  // overlong
    if (lead == 0xF4) secondMax = 0x8F;  // above U+10FFFF
  } else {
    throwFromBytesError();
  }
  if (end - p < length) throwFromBytesError();
  if (p[1] < secondMin || p[1] > secondMax) throwFromBytesError();
  for (int i = 1; i < length; ++i) {
    if (!isContinuation(p[i])) throwFromBytesError();
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += length;
  return cp;
}

// Appends the shortest UTF-8 form of a Unicode scalar value.
inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) throwToBytesError();
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    throwToBytesError();
  }
}

}  // namespace strings::detail
