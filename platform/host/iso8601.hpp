// ISO 8601 texts in UTC to the second, as the platform's default formatter
// writes and reads them: 2026-12-14T09:50:07Z.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lumora/platform/host/date.hpp"

namespace lumora::host::iso8601 {

// Drops the fraction of a second.
std::string format(Date date);
// Accepts exactly the written form; anything else gives nothing.
std::optional<Date> parse(std::string_view text);

}  // namespace lumora::host::iso8601
