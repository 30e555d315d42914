// Which service URLs the library is willing to talk to: https anywhere,
// plain http only to this machine.
#pragma once

#include <optional>
#include <string_view>

namespace lumora::common {

// Why no request may go to `url`, or nothing when requests may. The reason
// reads after "refused: " and never quotes the URL, which may hold
// credentials.
std::optional<std::string_view> serviceUrlRefusal(std::string_view url);

bool isAllowedServiceUrl(std::string_view url);

}  // namespace lumora::common
