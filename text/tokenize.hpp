// Splitting a text into the words between delimiters.
#pragma once

#include <cstring>
#include <string_view>

namespace strings {
namespace detail {

// Calls `onWord(begin, end)` for each maximal non-empty run of elements of
// `text` that are not delimiters, in text order.
template <typename Text, typename IsDelimiter, typename OnWord>
void forEachWord(const Text& text, IsDelimiter isDelimiter, OnWord&& onWord) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(text[i]))
      ++i;
    const std::size_t begin = i;
    while (i < text.size() && !isDelimiter(text[i]))
      ++i;
    if (i > begin) onWord(begin, i);
  }
}

}  // namespace detail

// Calls `onToken` with each non-empty run of bytes that holds none of the
// bytes of the zero-terminated `delimiters`, in text order, as views into `text`.
template <typename OnToken>
void tokenize_ex(std::string_view text, const char* delimiters, OnToken&& onToken) {
  const auto isDelimiter = [delimiters](char b) {
    return b != '\0' && std::strchr(delimiters, b) != nullptr;
  };
  detail::forEachWord(text, isDelimiter, [&](std::size_t begin, std::size_t end) {
    onToken(text.substr(begin, end - begin));
  });
}

}  // namespace strings
