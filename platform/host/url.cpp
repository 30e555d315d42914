/*
 * Parses URI-reference text once into offsets for scheme, host, port, path, query and fragment,
 * and serves each part by slicing the kept text. parse checks every character of each part against
 * that part's allowed set and accepts a percent escape only when two hex digits follow it.
 * fromString builds a Url only when parse succeeds. fileUrl and appendingPathComponent
 * percent-encode their input and go back through fromString, so every Url passes the same checks.
 * host and path are percent-decoded on access; query and fragment come back as written.
 */
#include "lumora/platform/host/url.hpp"

#include "lumora/platform/common/percent_encoding.hpp"

namespace lumora::host {
namespace {

using common::isUnreservedUrlByte;

bool isSubDelim(unsigned char c) {
  return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
         c == '+' || c == ',' || c == ';' || c == '=';
}
// Characters of a path segment, query or fragment besides escapes.
bool isPchar(unsigned char c) {
  return isUnreservedUrlByte(c) || isSubDelim(c) || c == ':' || c == '@';
}

// Returns -1 for a non-hex character, which callers use to reject a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when [begin, end) holds only characters accepted by `allowed` and
// complete percent escapes.
template <typename Allowed>
bool validRun(std::string_view text, size_t begin, size_t end, Allowed allowed) {
  for (size_t i = begin; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both digits must lie inside the run: "%4" with end 2 fails, and "%41" with end 3 passes
      // and skips its digits.
      if (i + 2 >= end || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return false;
      i += 2;
    } else if (!allowed(c)) {
      return false;
    }
  }
  return true;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A malformed escape is copied as it is, so "a%2Fb" decodes to "a/b" while "a%zz" stays
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// A whole path keeps its slashes, while a single component has them encoded, so "a/b" becomes
// "a%2Fb".
std::string percentEncode(std::string_view text, bool keepSlash) {
  return common::percentEncode(
      text,
      [keepSlash](unsigned char c) { return isUnreservedUrlByte(c) || (keepSlash && c == '/'); },
      common::HexDigits::Upper);
}

}  // namespace

std::optional<Url::Parts> Url::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Parts parts;
  size_t at = 0;
  // A scheme ends at the first ':' that comes before any '/', '?' or '#'.
  const size_t delimiter = text.find_first_of(":/?#");
  if (delimiter != std::string_view::npos && text[delimiter] == ':') {
    // ":x" and "1a:x" are rejected because a scheme must begin with a letter.
    if (delimiter == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    for (size_t i = 1; i < delimiter; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    parts.schemeEnd = delimiter;
    at = delimiter + 1;
  }
  const size_t fragmentMark = text.find('#', at);
  const size_t end = fragmentMark == std::string_view::npos ? text.size() : fragmentMark;
  // '?' is looked for only before the fragment mark, so a '?' inside a fragment stays fragment
  // text.
  const size_t queryMark = text.substr(0, end).find('?', at);
  const size_t pathLimit = queryMark == std::string_view::npos ? end : queryMark;

  if (text.substr(at, 2) == "//") {
    at += 2;
    // find's npos is clamped by min to the end of the path.
    const size_t authorityEnd = std::min(text.find('/', at), pathLimit);
    size_t hostBegin = at;
    // User info is everything before the last '@'; its allowed set has no '@', so a second '@'
    // fails the check.
    const size_t userEnd = text.substr(0, authorityEnd).rfind('@');
    if (userEnd != std::string_view::npos && userEnd >= at) {
      if (!validRun(text, at, userEnd, [](unsigned char c) {
            return isUnreservedUrlByte(c) || isSubDelim(c) || c == ':';
          })) {
        return std::nullopt;
      }
      hostBegin = userEnd + 1;
    }
    size_t hostEnd = authorityEnd;
    // A bracketed literal allows only hex digits, ':' and '.', and after ']' only a port may
    // follow.
    if (hostBegin < authorityEnd && text[hostBegin] == '[') {
      const size_t close = text.find(']', hostBegin);
      if (close == std::string_view::npos || close >= authorityEnd) return std::nullopt;
      for (size_t i = hostBegin + 1; i < close; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c) && c != ':' && c != '.') return std::nullopt;
      }
      hostEnd = close + 1;
      if (hostEnd < authorityEnd && text[hostEnd] != ':') return std::nullopt;
    } else {
      const size_t colon = text.substr(0, authorityEnd).find(':', hostBegin);
      if (colon != std::string_view::npos) hostEnd = colon;
      if (!validRun(text, hostBegin, hostEnd,
                    [](unsigned char c) { return isUnreservedUrlByte(c) || isSubDelim(c); })) {
        return std::nullopt;
      }
    }
    if (hostEnd < authorityEnd) {  // ":port", digits only, may be empty
      int port = 0;
      for (size_t i = hostEnd + 1; i < authorityEnd; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        // Checked digit by digit, so a long port fails before the int overflows: "//h:" leaves the
        // port unset, "//h:0" sets 0, and "//h:65536" fails.
        port = port * 10 + (text[i] - '0');
        if (port > 65535) return std::nullopt;
      }
      if (hostEnd + 1 < authorityEnd) parts.port = port;
    }
    parts.host = std::make_pair(hostBegin, hostEnd);
    at = authorityEnd;
  }
  if (!validRun(text, at, pathLimit, [](unsigned char c) { return isPchar(c) || c == '/'; })) {
    return std::nullopt;
  }
  parts.path = {at, pathLimit};
  const auto queryOrFragment = [](unsigned char c) { return isPchar(c) || c == '/' || c == '?'; };
  if (queryMark != std::string_view::npos) {
    if (!validRun(text, queryMark + 1, end, queryOrFragment)) return std::nullopt;
    parts.query = std::make_pair(queryMark + 1, end);
  }
  if (fragmentMark != std::string_view::npos) {
    if (!validRun(text, fragmentMark + 1, text.size(), queryOrFragment)) return std::nullopt;
    parts.fragment = std::make_pair(fragmentMark + 1, text.size());
  }
  return parts;
}

std::optional<Url> Url::fromString(std::string_view text) {
  auto parts = parse(text);
  if (!parts) return std::nullopt;
  return Url(std::string(text), *parts);
}

Url Url::fileUrl(std::string_view absolutePath) {
  return *fromString("file://" + percentEncode(absolutePath, true));
}

std::optional<std::string> Url::scheme() const {
  // 0 can only mean no scheme, because parse rejects an empty one.
  if (parts_.schemeEnd == 0) return std::nullopt;
  return text_.substr(0, parts_.schemeEnd);
}

std::optional<std::string> Url::host() const {
  if (!parts_.host) return std::nullopt;
  return percentDecode(slice(*parts_.host));
}

std::optional<int> Url::port() const {
  return parts_.port;
}

std::string Url::path() const {
  return percentDecode(slice(parts_.path));
}

std::optional<std::string> Url::query() const {
  if (!parts_.query) return std::nullopt;
  return slice(*parts_.query);
}

std::optional<std::string> Url::fragment() const {
  if (!parts_.fragment) return std::nullopt;
  return slice(*parts_.fragment);
}

bool Url::isFileUrl() const {
  auto name = scheme();
  if (!name || name->size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    // Letters are compared lower-cased, so "FILE:" and "File:" both count.
    if (std::tolower(static_cast<unsigned char>((*name)[i])) != "file"[i]) return false;
  }
  return true;
}

Url Url::appendingPathComponent(std::string_view component) const {
  const size_t pathEnd = parts_.path.second;
  std::string text = text_.substr(0, pathEnd);
  if (pathEnd == parts_.path.first || text_[pathEnd - 1] != '/') text += '/';
  text += percentEncode(component, false);
  text += text_.substr(pathEnd);
  return *fromString(text);
}

}  // namespace lumora::host
