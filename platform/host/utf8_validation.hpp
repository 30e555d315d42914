// The one check of text that property lists hold: well-formed UTF-8 without
// NUL, which libplist's C interface would cut short.
#pragma once

#include <string_view>

namespace lumora::host {

bool isValidUtf8WithoutNul(std::string_view text);

}  // namespace lumora::host
