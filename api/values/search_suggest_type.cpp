/*
 * Hashes and codes the four-case suggestion type. Each case hashes as its own number: 0 for
 * address, 1 for POI, 2 for category and 3 for query, with the address subtypes mixed in. When
 * stored, it is a dictionary holding one key named after the case. The value is the subtype list
 * for address and true for the others.
 */
#include "lumora/api/values/search_suggest_type.hpp"

#include "lumora/api/values/hashing.hpp"
#include "lumora/api/values/raw_text_enum.hpp"

namespace LumoraSearch {

// The result type hash passes 1 for POI and 0 for address, the same numbers used here, so matching
// cases of the two types hash alike.
size_t hashAddressCase(size_t caseNumber, const std::vector<SearchAddressType>* subtypes) {
  size_t seed = caseNumber;
  if (subtypes) {
    // The count is mixed in before the items, so subtype lists of different lengths start from
    // different seeds.
    hashCombine(seed, subtypes->size());
    for (auto subtype : *subtypes)
      hashCombine(seed, std::hash<SearchAddressType>{}(subtype));
  }
  return seed;
}

}  // namespace LumoraSearch

using LumoraSearch::SearchAddressType;
using LumoraSearch::SearchSuggestType;

size_t std::hash<SearchSuggestType>::operator()(const SearchSuggestType& type) const {
  const auto subtypes = type.addressSubtypes();
  const size_t caseNumber = type.kind() == SearchSuggestType::Case::address    ? 0
                            : type.kind() == SearchSuggestType::Case::POI      ? 1
                            : type.kind() == SearchSuggestType::Case::category ? 2
                                                                               : 3;
  return LumoraSearch::hashAddressCase(caseNumber, subtypes ? &*subtypes : nullptr);
}

void lumora::host::Coding<SearchSuggestType>::encode(const Encoder& encoder,
                                                     const SearchSuggestType& value) {
  auto keyed = encoder.keyed();
  switch (value.kind()) {
    case SearchSuggestType::Case::address:
      // addressSubtypes is always present in the address case, so the dereference holds.
      keyed.encode("address", *value.addressSubtypes());
      break;
    case SearchSuggestType::Case::POI:
      keyed.encode("poi", true);
      break;
    case SearchSuggestType::Case::category:
      keyed.encode("category", true);
      break;
    case SearchSuggestType::Case::query:
      keyed.encode("query", true);
      break;
  }
}

SearchSuggestType lumora::host::Coding<SearchSuggestType>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  // Keys are tried in allKeys order and the first recognized one decides; a dictionary holding
  // none of the four keys throws.
  for (const auto& key : keyed.allKeys()) {
    if (key == "poi") return SearchSuggestType::POI();
    if (key == "category") return SearchSuggestType::category();
    if (key == "query") return SearchSuggestType::query();
    if (key == "address") {
      return SearchSuggestType::address(keyed.decode<std::vector<SearchAddressType>>(key));
    }
  }
  LumoraSearch::throwUndecodableEnum(decoder);
}
