// What a resolved result is: an address of some kinds, or a point of
// interest; made from the core result types.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "lumora/api/values/search_address_type.hpp"
#include "lumora/api/values/search_suggest_type.hpp"
#include "lumora/model/enums.hpp"

namespace LumoraSearch {

class SearchResultType {
 public:
  static SearchResultType address(std::vector<SearchAddressType> subtypes) {
    return SearchResultType(false, std::move(subtypes));
  }
  static SearchResultType POI() { return SearchResultType(true, {}); }

  // POI for exactly [Poi]; address when every type is an address kind (an
  // empty list included); nothing otherwise.
  static std::optional<SearchResultType> fromCore(
      const std::vector<lumora::search::ResultType>& types);

  bool isPOI() const { return poi_; }
  std::optional<std::vector<SearchAddressType>> addressSubtypes() const {
    if (poi_) return std::nullopt;
    return subtypes_;
  }
  // The suggestion type of the same case.
  SearchSuggestType suggestType() const {
    return poi_ ? SearchSuggestType::POI() : SearchSuggestType::address(subtypes_);
  }

  bool operator==(const SearchResultType&) const = default;

 private:
  SearchResultType(bool poi, std::vector<SearchAddressType> subtypes)
      : poi_(poi), subtypes_(std::move(subtypes)) {}

  bool poi_;
  std::vector<SearchAddressType> subtypes_;
};

// Every type an address kind, mapped in order; nothing otherwise.
std::optional<std::vector<SearchAddressType>> addressSubtypesFromCore(
    const std::vector<lumora::search::ResultType>& types);

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::SearchResultType> {
  static void encode(const Encoder& encoder, const LumoraSearch::SearchResultType& value);
  static LumoraSearch::SearchResultType decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::SearchResultType> {
  size_t operator()(const LumoraSearch::SearchResultType& type) const {
    const auto subtypes = type.addressSubtypes();
    return LumoraSearch::hashAddressCase(type.isPOI() ? 1 : 0, subtypes ? &*subtypes : nullptr);
  }
};
