/*
 * Converts the address-kind enumeration to and from its case-name text, maps core result types
 * onto it, and gives the host's coding a text form so stored values read and write as the case
 * name. Both rawValue and the coding index the raw-value table by the enum's position, so the
 * table order must match the enum's declaration order.
 */
#include "lumora/api/values/search_address_type.hpp"

#include "lumora/api/values/raw_text_enum.hpp"

namespace LumoraSearch {

std::string_view rawValue(SearchAddressType type) {
  // Indexes by declaration position, so street (position 2) gives "street"; the table has one
  // entry per case.
  return kSearchAddressTypeRawValues[static_cast<size_t>(type)];
}

std::optional<SearchAddressType> searchAddressTypeFromRawValue(std::string_view text) {
  return caseFromRawText<SearchAddressType>(kSearchAddressTypeRawValues, text);
}

// Maps case by case, by name rather than position, because core and public orders differ: Country
// is first in the core list but country is fifth here.
std::optional<SearchAddressType> searchAddressTypeFromCore(lumora::search::ResultType type) {
  using lumora::search::ResultType;
  switch (type) {
    case ResultType::Country:
      return SearchAddressType::country;
    case ResultType::Region:
      return SearchAddressType::region;
    case ResultType::Place:
      return SearchAddressType::place;
    case ResultType::District:
      return SearchAddressType::district;
    case ResultType::Locality:
      return SearchAddressType::locality;
    case ResultType::Neighborhood:
      return SearchAddressType::neighborhood;
    case ResultType::Street:
      return SearchAddressType::street;
    case ResultType::Address:
      return SearchAddressType::address;
    case ResultType::Postcode:
      return SearchAddressType::postcode;
    case ResultType::Block:
      return SearchAddressType::block;
    // Any core result type other than the ten listed, such as a point of interest, has no address
    // case and yields nothing.
    default:
      return std::nullopt;
  }
}

}  // namespace LumoraSearch

using LumoraSearch::SearchAddressType;

void lumora::host::Coding<SearchAddressType>::encode(const Encoder& encoder,
                                                     SearchAddressType value) {
  // The 10 is the case count and must equal the raw-value table's size.
  LumoraSearch::RawTextCoding<SearchAddressType, 10>::encode(
      encoder, value, LumoraSearch::kSearchAddressTypeRawValues);
}

SearchAddressType lumora::host::Coding<SearchAddressType>::decode(const Decoder& decoder) {
  return LumoraSearch::RawTextCoding<SearchAddressType, 10>::decode(
      decoder, LumoraSearch::kSearchAddressTypeRawValues, "SearchAddressType");
}
