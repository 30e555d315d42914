// The checks of text that property lists hold: well-formed UTF-8, in which
// NUL is a character like any other, except in what libplist's C interface
// reads (it would cut the text short there); and a repair of text that is
// not well-formed, or its bad bytes spelled out.
#pragma once

#include <string>
#include <string_view>

namespace lumora::host {

bool isValidUtf8(std::string_view text);
bool isValidUtf8WithoutNul(std::string_view text);
// `text` with U+FFFD in place of each byte that starts no well-formed
// character.
std::string replacingInvalidUtf8(std::string_view text);
// `text` with each such byte spelled \xHH, for log lines that must tell
// texts apart.
std::string escapingInvalidUtf8(std::string_view text);

}  // namespace lumora::host
