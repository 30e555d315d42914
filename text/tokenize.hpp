// Splitting a text into the words between delimiter bytes.
#pragma once

#include <cstring>
#include <string_view>

namespace strings {

// Calls `onToken` with each non-empty run of bytes that holds none of the
// bytes of the zero-terminated `delimiters`, in text order, as views into `text`.
template <typename OnToken>
void tokenize_ex(std::string_view text, const char* delimiters, OnToken&& onToken) {
  const auto isDelimiter = [delimiters](char b) {
    return b != '\0' && std::strchr(delimiters, b) != nullptr;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(text[i]))
      ++i;
    const std::size_t begin = i;
    while (i < text.size() && !isDelimiter(text[i]))
      ++i;
    if (i > begin) onToken(text.substr(begin, i - begin));
  }
}

}  // namespace strings
