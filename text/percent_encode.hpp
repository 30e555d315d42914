// Percent-encoding of request URL parts.
#pragma once

#include <string>

namespace strings {

// Keeps ASCII letters, digits and "-._~"; writes every other byte as "%xx" in
// lower-case hex, with ';' written as a space ("%20").
std::string percentEncode(const std::string& text);

}  // namespace strings
