/*
 * Reads the language, region and script subtags of a locale identifier through ICU's uloc getters,
 * using one helper that turns any failure into an empty result.
 */
#include "lumora/platform/host/locale.hpp"

#include <unicode/uloc.h>

namespace lumora::host {
namespace {

using Getter = int32_t (*)(const char*, char*, int32_t, UErrorCode*);

std::optional<std::string> part(const std::string& identifier, Getter getter) {
  // ICU stops at the first NUL; such identifiers name nothing.
  if (identifier.find('\0') != std::string::npos) return std::nullopt;
  char buffer[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = getter(identifier.c_str(), buffer, sizeof buffer, &status);
  // A result that is not NUL-terminated (too long for the buffer) and an empty subtag both count
  // as absent, so no partial string is returned.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) {
    return std::nullopt;
  }
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

std::optional<std::string> Locale::languageCode() const {
  return part(identifier_, uloc_getLanguage);
}

std::optional<std::string> Locale::regionCode() const {
  return part(identifier_, uloc_getCountry);
}

std::optional<std::string> Locale::scriptCode() const {
  return part(identifier_, uloc_getScript);
}

}  // namespace lumora::host
