/*
 * Maps public query types to core query types and back through tables aligned by enum position,
 * and gives each type a qualified name for log messages. kCore and kNames must keep
 * SearchQueryType's declaration order, or toCore and qualifiedName return the wrong entry.
 */
#include "lumora/api/values/search_query_type.hpp"

#include <string_view>

namespace LumoraSearch {
namespace {

using lumora::search::QueryType;

constexpr std::array<QueryType, 11> kCore = {
    QueryType::Country, QueryType::Region,   QueryType::Postcode,     QueryType::District,
    QueryType::Place,   QueryType::Locality, QueryType::Neighborhood, QueryType::Address,
    QueryType::Poi,     QueryType::Street,   QueryType::Category};

constexpr std::array<std::string_view, 11> kNames = {
    "country",      "region",  "postcode", "district", "place",   "locality",
    "neighborhood", "address", "poi",      "street",   "category"};

}  // namespace

QueryType toCore(SearchQueryType type) {
  return kCore[static_cast<size_t>(type)];
}

std::optional<SearchQueryType> searchQueryTypeFromCore(QueryType type) {
  // Brand has no public case of its own, so it reads as poi; going back to the core therefore
  // gives Poi, not Brand.
  if (type == QueryType::Brand) return SearchQueryType::poi;
  // A linear search whose index is the public case: Street is at 9, giving street.
  for (size_t i = 0; i < kCore.size(); ++i) {
    if (kCore[i] == type) return static_cast<SearchQueryType>(i);
  }
  return std::nullopt;
}

std::vector<QueryType> toCore(const std::vector<SearchQueryType>& types) {
  std::vector<QueryType> core;
  core.reserve(types.size());
  for (auto type : types)
    core.push_back(toCore(type));
  return core;
}

std::vector<SearchQueryType> searchQueryTypesFromCore(const std::vector<QueryType>& types) {
  std::vector<SearchQueryType> types_;
  // Unknown core types are skipped, so the result can be shorter than the input; Brand still
  // yields poi.
  for (auto type : types) {
    if (auto known = searchQueryTypeFromCore(type)) types_.push_back(*known);
  }
  return types_;
}

std::string qualifiedName(SearchQueryType type) {
  return "LumoraSearch.SearchQueryType." + std::string(kNames[static_cast<size_t>(type)]);
}

}  // namespace LumoraSearch
