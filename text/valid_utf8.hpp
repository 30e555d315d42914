// Texts read from service answers, results and error bodies alike, are
// copied through here so that a byte sequence that is not UTF-8 can never
// reach the code-point conversions (which throw) or the caller: each bad
// sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace strings {

// A copy of `text` in which every maximal ill-formed subsequence is replaced
// by U+FFFD (EF BF BD); well-formed text is copied unchanged.
std::string validUtf8(std::string_view text);
// The same for a text of one's own: well-formed text is handed back as it is.
std::string validUtf8(std::string&& text);

}  // namespace strings
