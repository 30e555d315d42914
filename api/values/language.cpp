/*
 * Turns raw language codes into accepted Language values and picks a default from the device's
 * preferred languages. fromCode and defaultLanguage lower-case ASCII letters before the exact
 * lookup in kISO639_1Codes, while fromLocale looks up the locale's code unchanged. Each Language
 * copies the matched table entry into its own string.
 */
#include "lumora/api/values/language.hpp"

#include <algorithm>

#include "lumora/api/values/iso_codes.hpp"
#include "lumora/platform/host/preferred_languages.hpp"

namespace LumoraSearch {
namespace {

// The language codes of the preferred languages, repeats dropped; only the
// first is ever used.
std::optional<std::string> firstPreferredLanguageCode() {
  // Identifiers whose locale gives no language code are skipped, so the result is the first
  // identifier that has one. The result is nothing when none do.
  for (const auto& identifier : lumora::host::PreferredLanguages::current()) {
    if (auto code = lumora::host::Locale(identifier).languageCode()) return code;
  }
  return std::nullopt;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    // Only A to Z are shifted, so "EN" becomes "en". Other bytes, including non-ASCII UTF-8, pass
    // through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string_view> Language::iso639_1(std::string_view rawValue) {
  const auto found = std::find(kISO639_1Codes.begin(), kISO639_1Codes.end(), rawValue);
  if (found == kISO639_1Codes.end()) return std::nullopt;
  return *found;
}

const std::vector<std::string_view>& Language::iso639_1AllCases() {
  static const std::vector<std::string_view> all(kISO639_1Codes.begin(), kISO639_1Codes.end());
  return all;
}

std::optional<Language> Language::fromCode(std::string_view languageCode) {
  // Only ASCII letters lower-case into the accepted codes.
  if (auto code = iso639_1(lowered(languageCode))) return Language(*code);
  return std::nullopt;
}

std::optional<Language> Language::fromLocale(const lumora::host::Locale& locale) {
  const auto code = locale.languageCode();
  if (!code) return std::nullopt;
  // No lower-casing happens here, so a locale code in upper case yields nothing.
  if (auto known = iso639_1(*code)) return Language(*known);
  return std::nullopt;
}

Language Language::defaultLanguage() {
  if (auto code = firstPreferredLanguageCode()) {
    if (auto known = iso639_1(lowered(*code))) return Language(*known);
  }
  return Language("en");
}

std::vector<std::string> defaultLanguageCodes() {
  // Unlike defaultLanguage, this code is neither lower-cased nor checked against the table. "en"
  // is used only when no preferred language yields a code.
  return {firstPreferredLanguageCode().value_or("en")};
}

}  // namespace LumoraSearch
