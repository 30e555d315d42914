// The public options of a forward or category search: completed from an
// engine's defaults, adjusted to its API family and converted for the core.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/api/values/bounding_box.hpp"
#include "lumora/api/values/coordinate.hpp"
#include "lumora/api/values/navigation_options.hpp"
#include "lumora/api/values/route_options.hpp"
#include "lumora/api/values/search_query_type.hpp"
#include "lumora/model/enums.hpp"
#include "lumora/model/options.hpp"
#include "lumora/platform/host/locale.hpp"

namespace LumoraSearch {

struct SearchOptions {
  std::optional<std::vector<std::string>> countries;
  std::vector<std::string> languages;
  std::optional<int64_t> limit;
  std::optional<bool> fuzzyMatch;
  std::optional<Coordinate> proximity;
  std::optional<BoundingBox> boundingBox;
  std::optional<Coordinate> origin;
  std::optional<SearchNavigationOptions> navigationOptions;
  std::optional<RouteOptions> routeOptions;
  std::optional<std::vector<SearchQueryType>> filterTypes;
  bool ignoreIndexableRecords = false;
  std::optional<double> indexableRecordsDistanceThreshold;
  std::optional<std::unordered_map<std::string, std::string>> unsafeParameters;
  std::optional<lumora::host::Locale> locale;
  double defaultDebounce = 300;  // milliseconds

  // Absent languages become the default language list.
  explicit SearchOptions(
      std::optional<std::vector<std::string>> countries = std::nullopt,
      std::optional<std::vector<std::string>> languages = std::nullopt,
      std::optional<int64_t> limit = std::nullopt, std::optional<bool> fuzzyMatch = std::nullopt,
      std::optional<Coordinate> proximity = std::nullopt,
      std::optional<BoundingBox> boundingBox = std::nullopt,
      std::optional<Coordinate> origin = std::nullopt,
      std::optional<SearchNavigationOptions> navigationOptions = std::nullopt,
      std::optional<RouteOptions> routeOptions = std::nullopt,
      std::optional<std::vector<SearchQueryType>> filterTypes = std::nullopt,
      bool ignoreIndexableRecords = false,
      std::optional<double> indexableRecordsDistanceThreshold = std::nullopt,
      std::optional<std::unordered_map<std::string, std::string>> unsafeParameters = std::nullopt);

  static SearchOptions withProximity(Coordinate proximity,
                                     std::optional<Coordinate> origin = std::nullopt,
                                     std::optional<int64_t> limit = std::nullopt);
  static SearchOptions withBoundingBox(BoundingBox boundingBox,
                                       std::optional<Coordinate> origin = std::nullopt,
                                       std::optional<int64_t> limit = std::nullopt);
  static SearchOptions withNavigationOptions(SearchNavigationOptions navigationOptions,
                                             std::optional<Coordinate> origin = std::nullopt);
  static SearchOptions withRouteOptions(RouteOptions routeOptions);

  // The call's value where present, else the defaults'; languages and the
  // records flag always the call's; locale absent, debounce 300.
  SearchOptions merged(const SearchOptions& defaults) const;
  // Public options rebuilt from a request's core options.
  static SearchOptions fromCore(const lumora::search::SearchOptions& core);

  // A copy adjusted to what the API family serves, each change logged.
  SearchOptions validate(lumora::search::ApiType apiType) const;
  // Numbers the core cannot hold are narrowed, never wrapped: a negative
  // limit is absent (with a warning), a larger one 2^32-1; a negative or
  // not-a-number debounce is 0.
  lumora::search::SearchOptions toCore() const;
};

// What a public count becomes in the core's 32-bit field; `what` names it in
// the warning about a negative value.
std::optional<uint32_t> narrowLimit(std::optional<int64_t> limit, const char* what);

}  // namespace LumoraSearch
