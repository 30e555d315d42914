/*
 * Builds the public options of a search, fills gaps from an engine's defaults, and converts
 * between these options and the core's option record. Every path goes through the constructor,
 * which puts the default language codes in place of absent languages. Fields it does not take,
 * locale and debounce, keep their member defaults. toCore narrows counts to the core's unsigned
 * 32-bit fields, turns navigation and route options into core text, and turns deviation seconds
 * into minutes; fromCore reads a core record back.
 */
#include "lumora/api/values/search_options.hpp"

#include <cmath>
#include <limits>

#include "lumora/api/logging/logger.hpp"
#include "lumora/api/values/language.hpp"

namespace LumoraSearch {
namespace {

// Takes the call's value whenever it is set, even when the defaults also hold one; when both are
// empty the result is empty.
template <typename T>
std::optional<T> either(const std::optional<T>& call, const std::optional<T>& defaults) {
  return call ? call : defaults;
}

// A double so it can be compared directly with the floating-point debounce.
constexpr double kMaxCount = std::numeric_limits<uint32_t>::max();

}  // namespace

// Languages is the only field not stored as given: when absent it is filled from
// defaultLanguageCodes().
SearchOptions::SearchOptions(
    std::optional<std::vector<std::string>> countries,
    std::optional<std::vector<std::string>> languages, std::optional<int64_t> limit,
    std::optional<bool> fuzzyMatch, std::optional<Coordinate> proximity,
    std::optional<BoundingBox> boundingBox, std::optional<Coordinate> origin,
    std::optional<SearchNavigationOptions> navigationOptions,
    std::optional<RouteOptions> routeOptions,
    std::optional<std::vector<SearchQueryType>> filterTypes, bool ignoreIndexableRecords,
    std::optional<double> indexableRecordsDistanceThreshold,
    std::optional<std::unordered_map<std::string, std::string>> unsafeParameters)
    : countries(std::move(countries)),
      languages(languages ? std::move(*languages) : defaultLanguageCodes()),
      limit(limit),
      fuzzyMatch(fuzzyMatch),
      proximity(proximity),
      boundingBox(boundingBox),
      origin(origin),
      navigationOptions(std::move(navigationOptions)),
      routeOptions(std::move(routeOptions)),
      filterTypes(std::move(filterTypes)),
      ignoreIndexableRecords(ignoreIndexableRecords),
      indexableRecordsDistanceThreshold(indexableRecordsDistanceThreshold),
      unsafeParameters(std::move(unsafeParameters)) {}

// Each factory sets only its named fields; everything else is absent and languages take the
// defaults.
SearchOptions SearchOptions::withProximity(Coordinate proximity, std::optional<Coordinate> origin,
                                           std::optional<int64_t> limit) {
  return SearchOptions(std::nullopt, std::nullopt, limit, std::nullopt, proximity, std::nullopt,
                       origin);
}

SearchOptions SearchOptions::withBoundingBox(BoundingBox boundingBox,
                                             std::optional<Coordinate> origin,
                                             std::optional<int64_t> limit) {
  return SearchOptions(std::nullopt, std::nullopt, limit, std::nullopt, std::nullopt, boundingBox,
                       origin);
}

SearchOptions SearchOptions::withNavigationOptions(SearchNavigationOptions navigationOptions,
                                                   std::optional<Coordinate> origin) {
  return SearchOptions(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, origin, std::move(navigationOptions));
}

SearchOptions SearchOptions::withRouteOptions(RouteOptions routeOptions) {
  return SearchOptions(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::move(routeOptions));
}

SearchOptions SearchOptions::merged(const SearchOptions& defaults) const {
  // Rebuilt through the constructor, so the defaults' languages are never consulted, because this
  // object's list is always present.
  return SearchOptions(
      either(countries, defaults.countries), languages, either(limit, defaults.limit),
      either(fuzzyMatch, defaults.fuzzyMatch), either(proximity, defaults.proximity),
      either(boundingBox, defaults.boundingBox), either(origin, defaults.origin),
      either(navigationOptions, defaults.navigationOptions),
      either(routeOptions, defaults.routeOptions), either(filterTypes, defaults.filterTypes),
      ignoreIndexableRecords,
      either(indexableRecordsDistanceThreshold, defaults.indexableRecordsDistanceThreshold),
      either(unsafeParameters, defaults.unsafeParameters));
}

SearchOptions SearchOptions::fromCore(const lumora::search::SearchOptions& core) {
  std::optional<SearchNavigationOptions> navigation;
  // Navigation options exist only when the core has a profile; the ETA type is then read from its
  // text.
  if (core.navProfile) {
    navigation =
        SearchNavigationOptions{SearchNavigationProfile::fromCoreText(*core.navProfile),
                                SearchNavigationOptions::etaTypeFromCoreText(core.etaType)};
  }
  std::optional<RouteOptions> route;
  // A route is rebuilt only when both the points and the time deviation are present; points alone
  // give no route options.
  if (core.route && core.timeDeviation) {
    std::vector<Coordinate> coordinates;
    coordinates.reserve(core.route->size());
    for (const auto& point : *core.route)
      coordinates.push_back(fromCorePoint(point));
    // Minutes in single precision, as the core's field is read.
    const float seconds = static_cast<float>(*core.timeDeviation) * 60.0f;
    route = RouteOptions(std::make_shared<const Route>(std::move(coordinates)),
                         static_cast<double>(seconds),
                         RouteOptions::Deviation::sarTypeFromCoreText(core.sarType));
  }
  std::optional<std::vector<SearchQueryType>> filterTypes;
  // Core types with no public case are dropped, and Brand reads as poi.
  if (core.types) filterTypes = searchQueryTypesFromCore(*core.types);
  std::optional<std::unordered_map<std::string, std::string>> unsafe;
  if (core.addonAPI) unsafe = *core.addonAPI;
  return SearchOptions(
      core.countries, core.language,
      core.limit ? std::optional<int64_t>(*core.limit) : std::nullopt, core.fuzzyMatch,
      core.proximity ? std::optional(fromCorePoint(*core.proximity)) : std::nullopt,
      core.bbox ? std::optional(BoundingBox::fromCore(*core.bbox)) : std::nullopt,
      core.origin ? std::optional(fromCorePoint(*core.origin)) : std::nullopt,
      std::move(navigation), std::move(route), std::move(filterTypes), core.ignoreUR,
      core.urDistanceThreshold, std::move(unsafe));
}

// For example, -5 logs "Negative limit -5 is ignored" and gives nothing, 5000000000 gives
// 4294967295, and 20 stays 20.
std::optional<uint32_t> narrowLimit(std::optional<int64_t> limit, const char* what) {
  if (!limit) return std::nullopt;
  if (*limit < 0) {
    Logger::questra().warning(std::string("Negative ") + what + " " + std::to_string(*limit) +
                              " is ignored");
    return std::nullopt;
  }
  if (*limit > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(*limit);
}

lumora::search::SearchOptions SearchOptions::toCore() const {
  lumora::search::SearchOptions core;
  if (proximity) core.proximity = toCorePoint(*proximity);
  if (origin) core.origin = toCorePoint(*origin);
  if (navigationOptions) {
    core.navProfile = navigationOptions->profile.coreText();
    core.etaType = SearchNavigationOptions::coreText(navigationOptions->etaType);
  }
  if (boundingBox) core.bbox = boundingBox->toCore();
  core.countries = countries;
  core.fuzzyMatch = fuzzyMatch;
  // A locale language replaces the whole list: with locale language "fr" and languages
  // ["en","de"], the core gets ["fr"].
  const auto localeLanguage = locale ? locale->languageCode() : std::nullopt;
  core.language = localeLanguage ? std::vector{*localeLanguage} : languages;
  core.limit = narrowLimit(limit, "limit");
  if (filterTypes) core.types = LumoraSearch::toCore(*filterTypes);
  core.ignoreUR = ignoreIndexableRecords;
  core.urDistanceThreshold = indexableRecordsDistanceThreshold;
  // NaN fails the "> 0" test and so becomes 0, as does -1. 300.7 truncates to 300, and 1e10 caps
  // at 4294967295.
  core.requestDebounce = !(defaultDebounce > 0)         ? 0u
                         : defaultDebounce >= kMaxCount ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(defaultDebounce);
  if (routeOptions) {
    std::vector<lumora::search::Point> points;
    // A null route still sets the core's route, as an empty point list.
    if (routeOptions->route) {
      points.reserve(routeOptions->route->coordinates().size());
      for (const auto& coordinate : routeOptions->route->coordinates())
        points.push_back(toCorePoint(coordinate));
    }
    core.route = std::move(points);
    core.sarType = RouteOptions::Deviation::coreText(routeOptions->deviation.sarType);
    // Seconds back to minutes: 90 seconds gives 1.5.
    core.timeDeviation = routeOptions->deviation.time.inSeconds() / 60.0;
  }
  if (unsafeParameters) core.addonAPI = *unsafeParameters;
  return core;
}

}  // namespace LumoraSearch
