// A locale named by an identifier ("en-US", "pt_BR", "zh-Hans-CN"), whose
// parts are read with ICU as the platform reads them.
#pragma once

#include <optional>
#include <string>

namespace lumora::host {

class Locale {
 public:
  // Keeps the identifier as given, like the platform.
  explicit Locale(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  // Lower-case language subtag ("en"); nothing when the identifier has none.
  std::optional<std::string> languageCode() const;
  // Upper-case region subtag ("US"); nothing when absent.
  std::optional<std::string> regionCode() const;
  // Title-case script subtag ("Hans"); nothing when absent.
  std::optional<std::string> scriptCode() const;

  bool operator==(const Locale&) const = default;

 private:
  std::string identifier_;
};

}  // namespace lumora::host
