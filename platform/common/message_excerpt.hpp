// Text taken from outside data (a package's file list, a name in a file) as
// an error message may quote it: the message is shown in terminals and logs,
// so it must be valid UTF-8 that carries no control sequence and no half
// character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora::common {

// `text` with every byte that is not part of a well-formed UTF-8 character
// written as "\xNN", every control character (U+0000-U+001F, U+007F-U+009F)
// as "\xNN" or "\u00NN", and "\" as "\\"; cut, when longer than `maxBytes`,
// after the last whole character or escape that fits, and ended with "…".
std::string messageExcerpt(std::string_view text, size_t maxBytes);

}  // namespace lumora::common
