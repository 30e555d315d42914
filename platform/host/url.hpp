// A URL as the platform keeps it: made from text only when the text is a
// well-formed URI reference (RFC 3986), compared by its text, and able to
// name local files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::host {

class Url {
 public:
  // Nothing for empty text, bytes outside the URI character set (blanks,
  // non-ASCII, quotes, ...), a broken percent escape, a bad scheme or port.
  static std::optional<Url> fromString(std::string_view text);
  // A file URL for an absolute path; path bytes outside the unreserved set
  // and "/" are percent-encoded.
  static Url fileUrl(std::string_view absolutePath);

  const std::string& absoluteString() const { return text_; }
  std::optional<std::string> scheme() const;
  std::optional<std::string> host() const;
  std::optional<int> port() const;
  // The path with percent escapes decoded.
  std::string path() const;
  std::optional<std::string> query() const;
  std::optional<std::string> fragment() const;
  bool isFileUrl() const;
  // Adds `component` as one more path segment (percent-encoded).
  Url appendingPathComponent(std::string_view component) const;

  // The same text is the same URL.
  bool operator==(const Url& other) const { return text_ == other.text_; }

 private:
  struct Parts {
    size_t schemeEnd = 0;  // length of the scheme, 0 without one
    std::optional<std::pair<size_t, size_t>> host;
    std::optional<int> port;
    std::pair<size_t, size_t> path;
    std::optional<std::pair<size_t, size_t>> query;
    std::optional<std::pair<size_t, size_t>> fragment;
  };
  static std::optional<Parts> parse(std::string_view text);
  Url(std::string text, Parts parts) : text_(std::move(text)), parts_(parts) {}
  std::string slice(std::pair<size_t, size_t> range) const {
    return text_.substr(range.first, range.second - range.first);
  }

  std::string text_;
  Parts parts_;
};

}  // namespace lumora::host

template <>
struct std::hash<lumora::host::Url> {
  size_t operator()(const lumora::host::Url& url) const {
    return std::hash<std::string>{}(url.absoluteString());
  }
};
