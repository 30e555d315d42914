/*
 * Fills the components from a search result and formats them like an Address. The nine shared
 * fields are reached through sharedAddressField, the two country codes are kept apart, and
 * built-in styles reuse Address's field selection by casting kinds and fields across the two
 * enums, which holds because both enums list those values at the same positions.
 */
#include "lumora/api/values/address_components.hpp"

#include "lumora/api/values/address.hpp"

namespace LumoraSearch {

AddressComponents AddressComponents::fromSearchResult(const SearchResult& result) {
  AddressComponents components;
  if (const auto& address = result.address()) {
    components.houseNumber = address->houseNumber;
    components.street = address->street;
    components.neighborhood = address->neighborhood;
    components.locality = address->locality;
    components.postcode = address->postcode;
    components.place = address->place;
    components.district = address->district;
    components.region = address->region;
    components.country = address->country;
  }
  if (const auto& metadata = result.metadata()) {
    components.countryISO1 = (*metadata)["iso_3166_1"];
    components.countryISO2 = (*metadata)["iso_3166_2"];
  }
  return components;
}

const OptionalText& AddressComponents::field(Field field) const {
  switch (field) {
    case Field::countryISO1:
      return countryISO1;
    case Field::countryISO2:
      return countryISO2;
    default:
      // Every other field is one of the nine shared texts, picked by its position in the enum.
      return sharedAddressField(*this, field);
  }
}

std::optional<std::string> AddressComponents::formattedAddress(const FormatStyle& style) const {
  // The built-in styles select the same nine fields as an address's.
  std::vector<Field> fields;
  if (style.kind == FormatStyle::Kind::custom) {
    fields = style.components;
  } else {
    // Kinds map by position: shortStyle, medium, longStyle and full sit at 0 to 3 in both
    // FormatStyle enums. Address fields selected are positions 0 to 8, the same fields here, so a
    // built-in style never shows the country codes.
    const Address::FormatStyle addressStyle{
        static_cast<Address::FormatStyle::Kind>(static_cast<int>(style.kind)), {}};
    for (auto selector : selectedFields(addressStyle, country))
      fields.push_back(static_cast<Field>(static_cast<int>(selector)));
  }
  std::vector<const OptionalText*> selected;
  selected.reserve(fields.size());
  for (auto selector : fields)
    selected.push_back(&field(selector));
  return formatSelected(selected, !fields.empty() && fields.front() == Field::houseNumber);
}

lumora::host::PostalAddress AddressComponents::postalAddress() const {
  return makePostalAddress(houseNumber, street, neighborhood, postcode, country, region, place);
}

}  // namespace LumoraSearch
