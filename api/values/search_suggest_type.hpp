// What a suggestion stands for: an address of some kinds, a point of
// interest, a category or a query. Stored as a dictionary with one key.
#pragma once

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "lumora/api/values/search_address_type.hpp"

namespace LumoraSearch {

class SearchSuggestType {
 public:
  enum class Case { address, POI, category, query };

  static SearchSuggestType address(std::vector<SearchAddressType> subtypes) {
    return SearchSuggestType(Case::address, std::move(subtypes));
  }
  static SearchSuggestType POI() { return SearchSuggestType(Case::POI, {}); }
  static SearchSuggestType category() { return SearchSuggestType(Case::category, {}); }
  static SearchSuggestType query() { return SearchSuggestType(Case::query, {}); }

  Case kind() const { return case_; }
  // The subtypes of `address`; nothing for the other cases.
  std::optional<std::vector<SearchAddressType>> addressSubtypes() const {
    if (case_ != Case::address) return std::nullopt;
    return subtypes_;
  }

  bool operator==(const SearchSuggestType&) const = default;

 private:
  SearchSuggestType(Case kind, std::vector<SearchAddressType> subtypes)
      : case_(kind), subtypes_(std::move(subtypes)) {}

  Case case_;
  std::vector<SearchAddressType> subtypes_;
};

// Hash of a case number and, for address, the subtypes' raw texts.
size_t hashAddressCase(size_t caseNumber, const std::vector<SearchAddressType>* subtypes);

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::SearchSuggestType> {
  static void encode(const Encoder& encoder, const LumoraSearch::SearchSuggestType& value);
  static LumoraSearch::SearchSuggestType decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::SearchSuggestType> {
  size_t operator()(const LumoraSearch::SearchSuggestType& type) const;
};
