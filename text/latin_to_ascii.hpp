// Latin-to-ASCII transliteration of small letters that compatibility
// decomposition leaves alone (strokes, hooks, ligatures, small capitals).
#pragma once

#include <string>
#include <string_view>

namespace strings {

void Latin2AsciiInplace(std::u32string& s);

namespace detail {

// The one or two ASCII characters that replace c; empty when c stays.
std::string_view latinAsciiSpelling(char32_t c);

}  // namespace detail
}  // namespace strings
