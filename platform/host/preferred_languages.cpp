/*
 * Gives the user's preferred languages as BCP 47 tags with repeats dropped. A list set under the
 * mutex wins; otherwise tags are built anew from locale environment variables at each call.
 * fromEnvironment takes the lookup as a function, so it can run without the real environment. Each
 * name passes through toLanguageTag, which strips the codeset and modifier and asks ICU for the
 * tag.
 */
#include "lumora/platform/host/preferred_languages.hpp"

#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {
namespace {

common::Mutex overrideMutex;
std::optional<std::vector<std::string>> overrideLanguages LUMORA_GUARDED_BY(overrideMutex);

}  // namespace

std::vector<std::string> PreferredLanguages::current() {
  {
    common::MutexLock lock(overrideMutex);
    // The lock is released before the environment is read, and the set list is returned by value.
    if (overrideLanguages) return *overrideLanguages;
  }
  return fromEnvironment([](const char* name) { return std::getenv(name); });
}

void PreferredLanguages::set(std::optional<std::vector<std::string>> languages) {
  common::MutexLock lock(overrideMutex);
  overrideLanguages = std::move(languages);
}

std::optional<std::string> PreferredLanguages::toLanguageTag(const std::string& name) {
  // The codeset and the modifier are no part of a language tag.
  std::string base = name.substr(0, name.find_first_of(".@"));
  // An embedded NUL would cut the C string that ICU sees, and a name too long for the buffer is
  // refused before ICU gets it.
  if (base.empty() || base == "C" || base == "POSIX" || base.find('\0') != std::string::npos ||
      base.size() >= ULOC_FULLNAME_CAPACITY) {
    return std::nullopt;
  }
  char tag[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_toLanguageTag(base.c_str(), tag, sizeof tag, true, &status);
  // A tag that fills the buffer exactly has no terminator and only draws a warning, so the warning
  // counts as failure. "und" names no language.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0 ||
      std::string_view(tag, static_cast<size_t>(length)) == "und") {
    return std::nullopt;
  }
  return std::string(tag, static_cast<size_t>(length));
}

std::vector<std::string> PreferredLanguages::fromEnvironment(const Environment& getenv) {
  std::vector<std::string> names;
  if (const char* list = getenv("LANGUAGE"); list && *list) {
    std::stringstream entries(list);
    // LANGUAGE="de_DE:fr" gives "de-DE" then "fr"; empty entries from "de::fr" are dropped by
    // toLanguageTag.
    for (std::string entry; std::getline(entries, entry, ':');)
      names.push_back(entry);
  } else {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (const char* value = getenv(variable); value && *value) {
        names.emplace_back(value);
        break;
      }
    }
  }
  std::vector<std::string> tags;
  for (const auto& name : names) {
    auto tag = toLanguageTag(name);
    // The first place wins: "de_DE.UTF-8:de_DE" gives one "de-DE".
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  }
  return tags;
}

}  // namespace lumora::host
