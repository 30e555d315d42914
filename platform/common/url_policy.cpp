#include "lumora/platform/common/url_policy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace lumora::common {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The host of an authority "user@host:port", without brackets around IPv6.
std::string_view hostOf(std::string_view authority) {
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    return close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

// Any other text, even one that looks like a loopback address ("127.0.0.256"),
// is a host name that a resolver may send anywhere.
bool isLoopbackHost(std::string_view host) {
  const std::string lower = lowerCase(host);
  if (lower == "localhost" || lower == "::1") return true;
  // Four decimal parts of 0..255 without leading zeros, nothing else.
  in_addr address{};
  return ::inet_pton(AF_INET, lower.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

std::optional<std::string_view> serviceUrlRefusal(std::string_view url) {
  if (url.empty()) return "it is empty";
  const std::string lower = lowerCase(url.substr(0, 8));
  std::string_view rest;
  bool secure = false;
  if (lower.starts_with("https://")) {
    rest = url.substr(8);
    secure = true;
  } else if (lower.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.find("://") != std::string_view::npos) {
    return "its scheme is neither https nor http";
  } else {
    return "it is not a URL: it does not start with https:// or http://";
  }
  const std::string_view host = hostOf(rest.substr(0, rest.find_first_of("/?#")));
  if (host.empty()) return "it names no host";
  if (secure || isLoopbackHost(host)) return std::nullopt;
  return "plain http goes only to this machine; to another host it would carry the access token "
         "in the clear";
}

bool isAllowedServiceUrl(std::string_view url) {
  return !serviceUrlRefusal(url);
}

}  // namespace lumora::common
