// Splitting a one-text street address into its house number and street:
// Latin-script addresses put the number first, Cyrillic-script ones last.
#pragma once

#include <string_view>
#include <utility>

namespace strings {

// Returns (house number, street) as views into `text`; an empty house number
// means none was found. Malformed UTF-8 raises std::range_error
// "wstring_convert: from_bytes error".
std::pair<std::string_view, std::string_view> splitHNandStreet(std::string_view text);

}  // namespace strings
