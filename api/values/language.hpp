// Validated language codes, and the default language lists that options
// fall back on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/platform/host/locale.hpp"

namespace LumoraSearch {

class Language {
 public:
  // One of the 185 accepted codes (exact, case-sensitive); nothing otherwise.
  static std::optional<std::string_view> iso639_1(std::string_view rawValue);
  static const std::vector<std::string_view>& iso639_1AllCases();

  // Lower-cases the text first.
  static std::optional<Language> fromCode(std::string_view languageCode);
  // The locale's language code as it is.
  static std::optional<Language> fromLocale(const lumora::host::Locale& locale);
  // The device's first preferred language when accepted, else "en".
  static Language defaultLanguage();

  const std::string& languageCode() const { return code_; }
  bool operator==(const Language&) const = default;

 private:
  explicit Language(std::string_view code) : code_(code) {}
  std::string code_;
};

// The first language code of the device's preferred languages, as the
// platform gives it, or "en"; one element.
std::vector<std::string> defaultLanguageCodes();

}  // namespace LumoraSearch
