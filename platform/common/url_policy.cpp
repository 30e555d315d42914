#include "lumora/platform/common/url_policy.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <variant>

namespace lumora::common {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Scheme and host as libcurl reads them; the host of an IPv6 address keeps
// its brackets and loses its zone.
struct UrlParts {
  std::string scheme;
  std::string host;
};

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string takeCurlText(char* text) {
  std::string copy = text ? text : "";
  curl_free(text);
  return copy;
}

// The parts of `url`, or libcurl's reason for not reading it. No scheme is
// guessed: a service URL names its own.
std::variant<UrlParts, CURLUcode> readUrl(std::string_view url) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  if (!parsed) return CURLUE_OUT_OF_MEMORY;
  const std::string text(url);
  if (const auto code =
          curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME)) {
    return code;
  }
  UrlParts parts;
  char* scheme = nullptr;
  char* host = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
  parts.scheme = lowerCase(takeCurlText(scheme));
  parts.host = lowerCase(takeCurlText(host));
  return parts;
}

// libcurl has already turned the other forms of an IPv4 address ("127.1",
// "0x7f.0.0.1") into four decimal parts; any other text, even one that
// looks like a loopback address ("127.0.0.256"), is a host name that a
// resolver may send anywhere.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

std::string unreadable(CURLUcode code) {
  switch (code) {
    case CURLUE_BAD_SCHEME:
    case CURLUE_BAD_SLASHES:
      return "it is not a URL: it does not start with https:// or http://";
    case CURLUE_NO_HOST:
      return "it names no host";
    case CURLUE_BAD_PORT_NUMBER:
      // Also what follows "]" or a second ":" in the authority.
      return "its port is not a number from 0 to 65535";
    default:
      return std::string("libcurl cannot read it as a URL (") + curl_url_strerror(code) + ")";
  }
}

}  // namespace

std::optional<std::string> serviceUrlRefusal(std::string_view url) {
  if (url.empty()) return "it is empty";
  // Everything after the byte would be dropped on the way to libcurl.
  if (url.find('\0') != std::string_view::npos) return "it holds a NUL byte";
  const auto read = readUrl(url);
  if (const auto* code = std::get_if<CURLUcode>(&read)) return unreadable(*code);
  const auto& parts = std::get<UrlParts>(read);
  if (parts.scheme != "https" && parts.scheme != "http") {
    return "its scheme is neither https nor http";
  }
  if (parts.host.empty()) return "it names no host";
  if (parts.scheme == "https" || isLoopbackHost(parts.host)) return std::nullopt;
  return "plain http goes only to this machine; to another host it would carry the access token "
         "in the clear";
}

bool isAllowedServiceUrl(std::string_view url) {
  return !serviceUrlRefusal(url);
}

bool isPlainHttpToLoopback(std::string_view url) {
  const auto read = readUrl(url);
  const auto* parts = std::get_if<UrlParts>(&read);
  return parts && parts->scheme == "http" && isLoopbackHost(parts->host);
}

}  // namespace lumora::common
