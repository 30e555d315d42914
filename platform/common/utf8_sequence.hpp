// The one reading of UTF-8 that the platform layer's checks of outside text
// share: where a well-formed character ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumora::common {

// The byte length of the well-formed UTF-8 character that `text` starts
// with; 0 when it starts with no such character (a stray continuation byte,
// an overlong form, a surrogate, a value past U+10FFFF, a cut-short tail) or
// is empty.
size_t utf8SequenceLength(std::string_view text);

}  // namespace lumora::common
