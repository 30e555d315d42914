/*
 * Encodes a server-chosen action path and query for the request URL. splitAtEscapes cuts text into
 * plain stretches and valid "%XX" escapes. encodeKeepingEscapes encodes the plain stretches with
 * encodeParameterValue and copies the escapes unchanged. decodeEscapes reads the same split the
 * way the service does, so "." and ".." segments and engine-owned parameter names are caught even
 * when escaped.
 */
#include "lumora/core/online/action_url.hpp"

#include <string_view>

#include "lumora/core/online/request_builder.hpp"

namespace lumora::search {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An escape needs two hex digits after the '%'. A '%' at the end or before a non-hex byte is plain
// text, so "50%" encodes to "50%25".
bool isEscapeAt(std::string_view text, size_t at) {
  return text[at] == '%' && at + 2 < text.size() && hexValue(text[at + 1]) >= 0 &&
         hexValue(text[at + 2]) >= 0;
}

// Calls `plain` with each stretch between valid escapes and `escape` with
// each escape's three bytes, in order.
template <typename Plain, typename Escape>
void splitAtEscapes(std::string_view text, Plain plain, Escape escape) {
  size_t start = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!isEscapeAt(text, at)) continue;
    plain(text.substr(start, at - start));
    escape(text.substr(at, 3));
    start = at + 3;
    // With the loop's ++at, scanning resumes right after the escape, so "%414" yields the escape
    // "%41" and then the plain "4".
    at += 2;
  }
  plain(text.substr(start));
}

std::string encodeKeepingEscapes(std::string_view text) {
  std::string encoded;
  splitAtEscapes(
      text, [&](std::string_view plain) { encoded += encodeParameterValue(plain); },
      [&](std::string_view escape) { encoded += escape; });
  return encoded;
}

}  // namespace

std::optional<std::string> encodeActionPath(const std::string& path) {
  std::string encoded;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('/', start);
    const std::string_view segment = std::string_view(path).substr(start, end - start);
    const std::string plain = decodeEscapes(segment);
    // The check runs on the decoded segment, so "%2e%2e" is refused just like "..". Empty
    // segments, as from a leading or doubled '/', pass.
    if (plain == "." || plain == "..") return std::nullopt;
    encoded += encodeKeepingEscapes(segment);
    // For the last segment, end is npos and the substr above takes the rest of the path.
    if (end == std::string::npos) return encoded;
    encoded += '/';
    start = end + 1;
  }
}

std::string encodeActionQuery(const std::string& query) {
  std::string encoded;
  size_t start = 0;
  while (start < query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string_view pair = std::string_view(query).substr(start, end - start);
    const size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    // Empty pairs, as from "a&&b" or a trailing '&', are skipped. A pair without '=' is written as
    // "&name" alone.
    if (!pair.empty() && keepsExtraParameter(decodeEscapes(name))) {
      encoded += '&' + encodeKeepingEscapes(name);
      if (equals != std::string_view::npos)
        encoded += '=' + encodeKeepingEscapes(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return encoded;
}

std::string decodeEscapes(std::string_view text) {
  std::string result;
  splitAtEscapes(
      text, [&](std::string_view plain) { result += plain; },
      [&](std::string_view escape) {
        result += static_cast<char>(hexValue(escape[1]) * 16 + hexValue(escape[2]));
      });
  return result;
}

}  // namespace lumora::search
