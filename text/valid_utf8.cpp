#include "lumora/text/valid_utf8.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

namespace strings {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `p`, or 0 when it is ill-formed; in
// that case `bad` receives how many bytes form its maximal ill-formed prefix.
size_t sequenceLength(const unsigned char* p, const unsigned char* end, size_t& bad) {
  const unsigned char lead = *p;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < length && p + i < end; ++i) {
    const unsigned char b = p[i];
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (b < min || b > max) break;
  }
  if (i == length) return length;
  bad = i;
  return 0;
}

bool isAscii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

bool isAscii4(const unsigned char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x80808080U) == 0;
}

// Whether all `size` bytes are ASCII, as most texts of answers are: whole
// words, the tail covered by a word that overlaps the last one checked.
bool isAscii(const unsigned char* data, size_t size) {
  if (size >= 8) {
    for (size_t i = 0; i + 8 < size; i += 8) {
      if (!isAscii8(data + i)) return false;
    }
    return isAscii8(data + size - 8);
  }
  if (size >= 4) return isAscii4(data) && isAscii4(data + size - 4);
  unsigned char bits = 0;
  for (size_t i = 0; i < size; ++i)
    bits |= data[i];
  return bits < 0x80;
}

// Position of the first ill-formed sequence, or `size` when there is none.
size_t firstInvalid(const unsigned char* data, size_t size) {
  if (isAscii(data, size)) return size;
  size_t i = 0;
  while (i < size) {
    if (i + 8 <= size && isAscii8(data + i)) {
      i += 8;
      continue;
    }
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    size_t bad = 0;
    const size_t length = sequenceLength(data + i, data + size, bad);
    if (length == 0) return i;
    i += length;
  }
  return size;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  if (isAscii(data, text.size())) return std::string(text);
  size_t i = firstInvalid(data, text.size());
  if (i == text.size()) return std::string(text);
  std::string out(text.substr(0, i));
  while (i < text.size()) {
    if (data[i] < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    size_t bad = 0;
    const size_t length = sequenceLength(data + i, data + text.size(), bad);
    if (length == 0) {
      out.append(kReplacement);
      i += bad;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string validUtf8(std::string&& text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  if (firstInvalid(data, text.size()) == text.size()) return std::move(text);
  return validUtf8(std::string_view(text));
}

}  // namespace strings
