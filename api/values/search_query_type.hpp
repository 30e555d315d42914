// The result types a search asks for, with their core query types, and the
// administrative units that name them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "lumora/model/enums.hpp"

namespace LumoraSearch {

enum class SearchQueryType {
  country,
  region,
  postcode,
  district,
  place,
  locality,
  neighborhood,
  address,
  poi,
  street,
  category
};

lumora::search::QueryType toCore(SearchQueryType type);
// Brand reads as poi; nothing for values without a public case.
std::optional<SearchQueryType> searchQueryTypeFromCore(lumora::search::QueryType type);
std::vector<lumora::search::QueryType> toCore(const std::vector<SearchQueryType>& types);
// Entries without a public case are dropped.
std::vector<SearchQueryType> searchQueryTypesFromCore(
    const std::vector<lumora::search::QueryType>& types);

// "LumoraSearch.SearchQueryType.street".
std::string qualifiedName(SearchQueryType type);

// An administrative level named by the query type it asks for.
struct AdministrativeUnit {
  SearchQueryType rawValue;

  static constexpr AdministrativeUnit country() { return {SearchQueryType::country}; }
  static constexpr AdministrativeUnit region() { return {SearchQueryType::region}; }
  static constexpr AdministrativeUnit postcode() { return {SearchQueryType::postcode}; }
  static constexpr AdministrativeUnit district() { return {SearchQueryType::district}; }
  static constexpr AdministrativeUnit place() { return {SearchQueryType::place}; }
  static constexpr AdministrativeUnit locality() { return {SearchQueryType::locality}; }
  static constexpr AdministrativeUnit neighborhood() { return {SearchQueryType::neighborhood}; }
  static constexpr AdministrativeUnit street() { return {SearchQueryType::street}; }
  static constexpr AdministrativeUnit address() { return {SearchQueryType::address}; }
  static constexpr AdministrativeUnit city() { return place(); }
  static constexpr AdministrativeUnit prefecture() { return region(); }
  static constexpr AdministrativeUnit oaza() { return locality(); }
  static constexpr AdministrativeUnit chome() { return neighborhood(); }

  // The thirteen named units, synonyms included.
  static std::array<AdministrativeUnit, 13> all() {
    return {country(), region(),  postcode(), district(),   place(), locality(), neighborhood(),
            street(),  address(), city(),     prefecture(), oaza(),  chome()};
  }

  bool operator==(const AdministrativeUnit&) const = default;
};

}  // namespace LumoraSearch

template <>
struct std::hash<LumoraSearch::SearchQueryType> {
  size_t operator()(LumoraSearch::SearchQueryType type) const { return static_cast<size_t>(type); }
};
