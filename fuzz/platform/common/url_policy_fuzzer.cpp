// Fuzzes the service-URL policy over any bytes: a URL is allowed only when
// it is https, or plain http that the transport sends to this machine
// without a proxy; every refusal says why.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lumora/platform/common/url_policy.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumora::common;
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const auto refusal = serviceUrlRefusal(url);
  if (isAllowedServiceUrl(url) == refusal.has_value()) std::abort();
  if (refusal) {
    if (refusal->empty()) std::abort();
    return 0;
  }
  std::string scheme(url.substr(0, url.find(':')));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(c | 0x20); });
  if (scheme == "https") return 0;
  if (scheme != "http" || !isPlainHttpToLoopback(url)) std::abort();
  return 0;
}
