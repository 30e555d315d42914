// Fuzzes how a server-chosen action path and query are written into a URL:
// the result holds only safe bytes, separators and valid escapes; decoding
// it gives what decoding the server's text gives, so no byte is escaped
// twice and none is lost; no path segment decodes to a dot segment.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lumora/core/online/action_url.hpp"

namespace {

// Only safe bytes, the separators given, and valid escapes.
void requireWritten(std::string_view text, std::string_view separators) {
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == ',';
    if (safe || separators.find(text[at]) != std::string_view::npos) continue;
    const auto hex = [&](size_t i) { return std::isxdigit(static_cast<unsigned char>(text[i])); };
    if (text[at] != '%' || at + 2 >= text.size() || !hex(at + 1) || !hex(at + 2)) std::abort();
    at += 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumora::search;
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (const auto path = encodeActionPath(text)) {
    requireWritten(*path, "/");
    if (decodeEscapes(*path) != decodeEscapes(text)) std::abort();
    size_t start = 0;
    for (;;) {
      const size_t end = path->find('/', start);
      const std::string segment = decodeEscapes(std::string_view(*path).substr(start, end - start));
      if (segment == "." || segment == "..") std::abort();
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  const std::string query = encodeActionQuery(text);
  requireWritten(query, "&=");
  if (!query.empty() && query.front() != '&') std::abort();
  return 0;
}
