// The user's preferred languages, most preferred first, as BCP 47 tags
// ("de-DE"). On Linux they come from LANGUAGE, then LC_ALL, LC_MESSAGES and
// LANG; tests and hosts may set the list instead.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumora::host {

class PreferredLanguages {
 public:
  using Environment = std::function<const char*(const char*)>;

  // The set list when there is one, else the environment's; read anew at
  // each call.
  static std::vector<std::string> current();
  // Replaces the environment's list until cleared with nothing.
  static void set(std::optional<std::vector<std::string>> languages);

  // LANGUAGE ("de_DE:fr:en") gives its entries in order; otherwise the first
  // set of LC_ALL, LC_MESSAGES and LANG gives one. POSIX names
  // ("de_DE.UTF-8@euro") become tags; "C" and "POSIX" name no language.
  // Repeats are dropped.
  static std::vector<std::string> fromEnvironment(const Environment& getenv);
  // One POSIX locale name or tag as a BCP 47 tag; nothing for C/POSIX or
  // what ICU cannot read.
  static std::optional<std::string> toLanguageTag(const std::string& name);
};

}  // namespace lumora::host
