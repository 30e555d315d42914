// The per-API-family adjustment of search options.
#include <algorithm>
#include <string>

#include "lumora/api/logging/logger.hpp"
#include "lumora/api/values/search_options.hpp"

namespace LumoraSearch {
namespace {

using lumora::search::ApiType;

// For [street, category], gives "[LumoraSearch.SearchQueryType.street,
// LumoraSearch.SearchQueryType.category]".
std::string listText(const std::vector<SearchQueryType>& types) {
  std::string text = "[";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += ", ";
    text += qualifiedName(types[i]);
  }
  return text + "]";
}

// Erases every entry found in removed, duplicates included. If all entries go, the list stays
// present but empty. The log names the whole removed set, not just the entries found, and fires
// only when the size dropped.
void removeFilterTypes(SearchOptions& copy, const std::vector<SearchQueryType>& removed,
                       const std::string& family) {
  if (!copy.filterTypes) return;
  auto& types = *copy.filterTypes;
  const auto before = types.size();
  types.erase(std::remove_if(types.begin(), types.end(),
                             [&removed](SearchQueryType type) {
                               return std::find(removed.begin(), removed.end(), type) !=
                                      removed.end();
                             }),
              types.end());
  if (types.size() < before) {
    Logger::questra().info(family +
                           " API doesn't support following filter types: " + listText(removed));
  }
}

// Clears a set field and tells of it.
template <typename T>
void resetIfSet(std::optional<T>& field, const char* message) {
  // An already-absent field is left alone without logging, so only real changes are reported.
  if (!field) return;
  field.reset();
  Logger::questra().info(message);
}

}  // namespace

SearchOptions SearchOptions::validate(ApiType apiType) const {
  // Works on a copy, so the caller's options stay as they were.
  SearchOptions copy = *this;
  switch (apiType) {
    case ApiType::Geocoding:
      removeFilterTypes(copy, {SearchQueryType::street, SearchQueryType::category}, "Geocoding");
      // A limit of 25 becomes 10; an absent limit stays absent.
      if (copy.limit && *copy.limit > 10) {
        copy.limit = 10;
        Logger::questra().info("Geocoding API supports as maximum as 10 limit.");
      }
      resetIfSet(copy.navigationOptions, "Geocoding API doesn't support navigation options");
      resetIfSet(copy.routeOptions, "Geocoding API doesn't support route options");
      resetIfSet(copy.origin,
                 "Geocoding API doesn't support proximity point. Please, use 'proximity' "
                 "instead.");
      break;
    case ApiType::Omni:
      resetIfSet(copy.fuzzyMatch, "Omni API doesn't support fuzzyMatch mode");
      // ["en","de"] becomes ["en"]; one language or none passes unchanged.
      if (copy.languages.size() >= 2) {
        copy.languages.resize(1);
        Logger::questra().info(
            "Omni API doesn't support multiple languages at once. Questra will use the first");
      }
      break;
    case ApiType::Autofill:
      removeFilterTypes(copy, {SearchQueryType::category}, "Autofill");
      break;
    // Lookout and unknown families get the copy back unchanged, apart from a warning.
    case ApiType::Lookout:
      Logger::questra().warning("Lookout API is not supported yet.");
      break;
    default:
      Logger::questra().warning("Unexpected engine API Type: unknown");
      break;
  }
  return copy;
}

}  // namespace LumoraSearch
