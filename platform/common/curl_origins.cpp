#include "lumora/platform/common/curl_origins.hpp"

#include <curl/curl.h>

#include <string_view>

namespace lumora::common {
namespace {

// Enough for the origins one process talks to; past it the table starts over.
constexpr size_t kMaxRemembered = 64;

std::string parseOrigin(const std::string& url) {
  std::string origin = url;
  CURLU* parsed = curl_url();
  char* host = nullptr;
  char* port = nullptr;
  if (parsed &&
      curl_url_set(parsed, CURLUPART_URL, url.c_str(),
                   CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(host) + ":" + port;
  }
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(parsed);
  return origin;
}

// "scheme://authority" at the start of `url`: the part that decides host and
// port. Empty when the URL does not name its scheme.
std::string_view schemeAndAuthority(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return {};
  const auto end = url.find_first_of("/?#", separator + 3);
  return url.substr(0, end);
}

}  // namespace

const std::string& CurlOrigins::of(const std::string& url) {
  const auto prefix = schemeAndAuthority(url);
  if (prefix.empty()) return uncached_ = parseOrigin(url);
  if (auto found = known_.find(prefix); found != known_.end()) return found->second;
  if (known_.size() >= kMaxRemembered) known_.clear();
  std::string key(prefix);
  auto origin = parseOrigin(key);
  return known_.emplace(std::move(key), std::move(origin)).first->second;
}

}  // namespace lumora::common
