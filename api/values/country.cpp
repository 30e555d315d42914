#include "lumora/api/values/country.hpp"

#include <algorithm>

#include "lumora/api/values/iso_codes.hpp"

namespace LumoraSearch {

std::optional<Country> Country::fromCode(std::string_view countryCode) {
  // Codes are two ASCII letters, so ASCII case mapping decides.
  std::string upper(countryCode);
  for (auto& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (std::find(kISO3166_1Alpha2Codes.begin(), kISO3166_1Alpha2Codes.end(), upper) ==
      kISO3166_1Alpha2Codes.end()) {
    return std::nullopt;
  }
  for (auto& c : upper)
    c = static_cast<char>(c - 'A' + 'a');
  return Country(upper);
}

}  // namespace LumoraSearch
