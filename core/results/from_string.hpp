// Reading numbers from texts of the service in the C locale, whatever the
// process locale says.
#pragma once

#include <optional>
#include <string_view>

namespace lumora::search::util {

template <typename T>
std::optional<T> fromString(std::string_view text);

// Leading white space skipped, trailing characters ignored; present when at
// least one character was consumed.
template <>
std::optional<double> fromString<double>(std::string_view text);

}  // namespace lumora::search::util
