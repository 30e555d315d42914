/*
 * Parses a double from service text in the C locale, so a decimal point reads the same whatever
 * locale the process has set.
 */
#include "lumora/core/results/from_string.hpp"

#include <locale.h>

#include <cstdlib>
#include <string>

namespace lumora::search::util {
namespace {

locale_t classicLocale() {
  // The locale is created once, on first use, and shared by all later calls.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

template <>
std::optional<double> fromString<double>(std::string_view text) {
  // strtod_l needs a terminated string, so the view is copied first.
  const std::string terminated(text);
  char* end = nullptr;
  const double value = strtod_l(terminated.c_str(), &end, classicLocale());
  // No characters consumed, as with "" or "abc", gives no value.
  if (end == terminated.c_str()) return std::nullopt;
  return value;
}

}  // namespace lumora::search::util
