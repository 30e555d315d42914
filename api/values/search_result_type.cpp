/*
 * Converts core result type lists into the public result type, and codes that type as a dictionary
 * with one key, "poi" or "address". A list is a point of interest only when it is exactly [Poi].
 * Otherwise, every type must map to an address kind.
 */
#include "lumora/api/values/search_result_type.hpp"

#include "lumora/api/values/raw_text_enum.hpp"

namespace LumoraSearch {

std::optional<std::vector<SearchAddressType>> addressSubtypesFromCore(
    const std::vector<lumora::search::ResultType>& types) {
  std::vector<SearchAddressType> subtypes;
  subtypes.reserve(types.size());
  for (auto type : types) {
    const auto subtype = searchAddressTypeFromCore(type);
    // A single type without an address kind rejects the whole list rather than being dropped.
    if (!subtype) return std::nullopt;
    subtypes.push_back(*subtype);
  }
  // An empty input gives an empty list, so fromCore turns [] into an address with no subtypes.
  return subtypes;
}

std::optional<SearchResultType> SearchResultType::fromCore(
    const std::vector<lumora::search::ResultType>& types) {
  if (types == std::vector{lumora::search::ResultType::Poi}) return POI();
  auto subtypes = addressSubtypesFromCore(types);
  if (!subtypes) return std::nullopt;
  return address(std::move(*subtypes));
}

}  // namespace LumoraSearch

using LumoraSearch::SearchAddressType;
using LumoraSearch::SearchResultType;

void lumora::host::Coding<SearchResultType>::encode(const Encoder& encoder,
                                                    const SearchResultType& value) {
  auto keyed = encoder.keyed();
  if (value.isPOI()) {
    keyed.encode("poi", true);
  } else {
    keyed.encode("address", *value.addressSubtypes());
  }
}

SearchResultType lumora::host::Coding<SearchResultType>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  // The first recognized key, in allKeys order, decides the case; any other keys are ignored.
  for (const auto& key : keyed.allKeys()) {
    if (key == "poi") return SearchResultType::POI();
    if (key == "address") {
      return SearchResultType::address(keyed.decode<std::vector<SearchAddressType>>(key));
    }
  }
  // Reached when no key is recognized, including for an empty dictionary.
  LumoraSearch::throwUndecodableEnum(decoder);
}
