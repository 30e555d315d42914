#include "lumora/text/search_key.hpp"

#include <stdexcept>
#include <string_view>

#include "lumora/text/case_folding.hpp"
#include "lumora/text/decomposition.hpp"
#include "lumora/text/latin_to_ascii.hpp"
#include "lumora/text/utf.hpp"
#include "lumora/text/utf8_codec.hpp"

namespace strings {
namespace {

bool isFullWidthDigit(char32_t c) {
  return c >= 0xFF10 && c <= 0xFF19;
}

bool isRemovedAccent(char32_t c) {
  return c == 0x0300 || c == 0x0301;
}

// Every step of the key works on single code points, so the key of a text is
// the concatenation of the keys of its code points. This applies the steps
// after the decomposition to one decomposed code point.
template <typename Append>
void appendFoldedAndTransliterated(char32_t c, Append& append) {
  detail::foldInto(c, [&](char32_t folded) {
    const std::string_view ascii = detail::latinAsciiSpelling(folded);
    if (!ascii.empty()) {
      for (char a : ascii)
        append(static_cast<char32_t>(a));
    } else if (!isRemovedAccent(folded)) {
      append(folded);
    }
  });
}

template <typename Append>
void appendKeyOf(char32_t c, Append& append) {
  if (isFullWidthDigit(c)) c -= 0xFEE0;
  if (c <= 0x9F) {
    appendFoldedAndTransliterated(c, append);
    return;
  }
  if (detail::isDeletedByNormalize(c)) return;
  const detail::NormRun run = detail::normRun(c);
  if (run.count == 0) {
    appendFoldedAndTransliterated(c, append);
    return;
  }
  for (std::uint16_t i = 0; i < run.count; ++i) {
    appendFoldedAndTransliterated(normSymbols[run.start + i], append);
  }
}

char asciiLower(unsigned char b) {
  return static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
}

}  // namespace

std::u32string NormalizeAndSimplify(std::u32string s) {
  for (char32_t& c : s) {
    if (isFullWidthDigit(c)) c -= 0xFEE0;
  }
  NormalizeInplace(s);
  MakeLowerCaseInplace(s);
  Latin2AsciiInplace(s);
  std::erase_if(s, isRemovedAccent);
  return s;
}

std::string normalize(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  auto append = [&out](char32_t c) { detail::appendUtf8(out, c); };
  while (p != end) {
    if (*p < 0x80) {
      // ASCII keys are the byte itself in lower case; U+0000 folds to nothing.
      if (*p != 0) out.push_back(asciiLower(*p));
      ++p;
      continue;
    }
    appendKeyOf(detail::decodeUtf8(p, end), append);
  }
  return out;
}

std::optional<std::string> tryNormalize(const std::string& text) {
  return ifValidText([&] { return normalize(text); });
}

}  // namespace strings
