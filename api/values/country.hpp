// A validated ISO 3166-1 alpha-2 country code, kept in lower case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace LumoraSearch {

class Country {
 public:
  // Nothing unless the upper-cased text is one of the 249 codes.
  static std::optional<Country> fromCode(std::string_view countryCode);

  const std::string& countryCode() const { return code_; }
  bool operator==(const Country&) const = default;

 private:
  explicit Country(std::string code) : code_(std::move(code)) {}
  std::string code_;
};

}  // namespace LumoraSearch
