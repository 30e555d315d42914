// Which service URLs the library is willing to talk to: https anywhere,
// plain http only to this machine.
#pragma once

#include <string_view>

namespace lumora::common {

bool isAllowedServiceUrl(std::string_view url);

}  // namespace lumora::common
