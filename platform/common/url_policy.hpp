// Which service URLs the library is willing to talk to: https anywhere,
// plain http only to this machine. URLs are read with libcurl's own parser,
// so the policy judges the very host the transport connects to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora::common {

// Why no request may go to `url`, or nothing when requests may. The reason
// reads after "refused: " and never quotes the URL, which may hold
// credentials. A URL the transport could not send is refused as well.
std::optional<std::string> serviceUrlRefusal(std::string_view url);

bool isAllowedServiceUrl(std::string_view url);

// Whether `url` is plain http to a loopback host: such a request is allowed
// only because it stays on this machine, so it never goes through a proxy.
bool isPlainHttpToLoopback(std::string_view url);

}  // namespace lumora::common
