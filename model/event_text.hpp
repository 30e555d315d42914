// How telemetry events become text: compact, members in ascending order of
// their names, non-ASCII written as UTF-8. Bytes that are not UTF-8 become
// U+FFFD, so building an event from any input never throws.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumora::search {

inline std::string toEventText(const nlohmann::json& event) {
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lumora::search
