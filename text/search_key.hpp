// Search keys: the one loose form in which queries, names, record tokens and
// offline index keys are compared (no diacritics, no case, Latin in ASCII).
#pragma once

#include <optional>
#include <string>

namespace strings {

// Full-width digits to ASCII, compatibility decomposition without diacritics,
// case folding, Latin-to-ASCII transliteration, then U+0300 and U+0301 removed.
std::u32string NormalizeAndSimplify(std::u32string s);

// The search key of UTF-8 text; malformed UTF-8 raises std::range_error
// "wstring_convert: from_bytes error".
std::string normalize(const std::string& text);
// The search key, or nothing for text that is not UTF-8 (it matches nothing).
std::optional<std::string> tryNormalize(const std::string& text);

}  // namespace strings
