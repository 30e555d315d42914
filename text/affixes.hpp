// Byte-level prefix and suffix tests, and taking a prefix or suffix off a
// text when separators (ASCII white space or ',') divide it from the rest.
#pragma once

#include <string>
#include <string_view>

namespace strings {

bool startsWith(std::string_view text, std::string_view prefix);

// Removes `x` and the separators after it from the start of `s`; false (and
// `s` unchanged) when `s` does not start with `x` followed by a separator.
bool erase_from_beg(std::string& s, const std::string& x);

// Removes `x` and the separators before it from the end of `s`; false (and
// `s` unchanged) when `s` does not end with `x` preceded by a separator.
bool erase_from_end(std::string& s, const std::string& x);

}  // namespace strings
