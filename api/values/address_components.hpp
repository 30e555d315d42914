// The address of the task facades' results (place autocomplete, discover):
// the nine address texts and the two country codes from the metadata,
// formatted like an address. It is also the discover facade's address.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/address_format.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

struct AddressComponents {
  enum class Field {
    houseNumber,
    street,
    neighborhood,
    locality,
    postcode,
    place,
    district,
    region,
    country,
    countryISO1,
    countryISO2
  };
  struct FormatStyle {
    enum class Kind { shortStyle, medium, longStyle, full, custom };
    Kind kind;
    std::vector<Field> components;  // custom only
  };

  OptionalText houseNumber;
  OptionalText street;
  OptionalText neighborhood;
  OptionalText locality;
  OptionalText postcode;
  OptionalText place;
  OptionalText district;
  OptionalText region;
  OptionalText country;
  OptionalText countryISO1;
  OptionalText countryISO2;

  // The result's address, and the codes under "iso_3166_1" and "iso_3166_2"
  // of its metadata, unchanged.
  static AddressComponents fromSearchResult(const SearchResult& result);

  const OptionalText& field(Field field) const;
  std::optional<std::string> formattedAddress(const FormatStyle& style) const;
  lumora::host::PostalAddress postalAddress() const;
};

}  // namespace LumoraSearch
