// What the place-autocomplete facade takes and gives: the place-type filter,
// the query options, the suggestion with its link back to a core result or a
// finished result, and the selected place built from a suggestion.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumora/api/values/core_search_result_protocol.hpp"
#include "lumora/api/values/country.hpp"
#include "lumora/api/values/language.hpp"
#include "lumora/api/values/navigation_options.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/api/values/search_query_type.hpp"
#include "lumora/api/values/search_suggestion.hpp"
#include "lumora/api/values/task_values.hpp"
#include "lumora/model/options.hpp"
#include "lumora/platform/common/expected.hpp"

namespace LumoraSearch::PlaceAutocomplete {

class Facade;

// A point of interest, or an administrative unit (aliases equal the unit
// they stand for).
class PlaceType {
 public:
  static PlaceType administrativeUnit(AdministrativeUnit unit) { return PlaceType(unit); }
  static PlaceType POI() { return PlaceType(std::nullopt); }

  // POI, then every entry of AdministrativeUnit::all(), aliases included:
  // fourteen entries.
  static std::vector<PlaceType> allTypes();

  bool isPOI() const { return !unit_; }
  const std::optional<AdministrativeUnit>& unit() const { return unit_; }
  // The filter a search asks for: poi, or the unit's own query type.
  SearchQueryType queryType() const { return unit_ ? unit_->rawValue : SearchQueryType::poi; }

  bool operator==(const PlaceType&) const = default;

 private:
  explicit PlaceType(std::optional<AdministrativeUnit> unit) : unit_(unit) {}
  std::optional<AdministrativeUnit> unit_;
};

struct Options {
  std::vector<Country> countries;
  Language language;
  // Empty: every type of allTypes().
  std::vector<PlaceType> types;
  // Forward queries only.
  std::optional<SearchNavigationProfile> navigationProfile;

  // Without a language, the device's default at the time of the call.
  explicit Options(std::vector<Country> countries = {},
                   std::optional<Language> language = std::nullopt,
                   std::vector<PlaceType> types = {},
                   std::optional<SearchNavigationProfile> navigationProfile = std::nullopt)
      : countries(std::move(countries)),
        language(language ? *language : Language::defaultLanguage()),
        types(std::move(types)),
        navigationProfile(std::move(navigationProfile)) {}

  // The query filter: the types in order, or all types when none are given.
  std::vector<SearchQueryType> filterTypes() const;
  std::vector<std::string> countryCodes() const;
};

class Suggestion {
 public:
  enum class Error { invalidCoordinates, invalidResultType };

  // A core result and the request of its answer: selecting it retrieves.
  struct CoreLink {
    std::shared_ptr<const CoreSearchResultProtocol> coreResult;
    lumora::search::RequestOptions requestOptions;
  };
  // What selection starts from: a core result, or a finished result.
  using Underlying = std::variant<CoreLink, std::shared_ptr<const SearchResult>>;

  // Fails with invalidResultType when the core types give no result type,
  // then with invalidCoordinates for an absent or invalid center.
  static lumora::common::Expected<Suggestion, Error> fromCoreResult(
      std::shared_ptr<const CoreSearchResultProtocol> coreResult,
      lumora::search::RequestOptions requestOptions);
  // Only server results qualify (invalidResultType otherwise); their
  // coordinate must be valid.
  static lumora::common::Expected<Suggestion, Error> fromSearchResult(
      std::shared_ptr<const SearchResult> searchResult);

  const std::string& name() const { return name_; }
  const std::optional<std::string>& description() const { return description_; }
  Coordinate coordinate() const { return coordinate_; }
  const std::optional<std::string>& iconName() const { return iconName_; }
  std::optional<double> distance() const { return distance_; }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const {
    return estimatedTime_;
  }
  const SearchResultType& placeType() const { return placeType_; }
  const std::vector<std::string>& categories() const { return categories_; }
  const std::vector<RoutablePoint>& routablePoints() const { return routablePoints_; }

 private:
  friend class Facade;  // selection reads what the suggestion links back to
  Suggestion(SearchResultType placeType, Coordinate coordinate, Underlying underlying)
      : coordinate_(coordinate),
        placeType_(std::move(placeType)),
        underlying_(std::move(underlying)) {}

  std::string name_;
  std::optional<std::string> description_;
  Coordinate coordinate_;
  std::optional<std::string> iconName_;
  std::optional<double> distance_;
  std::optional<lumora::host::DurationMeasurement> estimatedTime_;
  SearchResultType placeType_;
  std::vector<std::string> categories_;
  std::vector<RoutablePoint> routablePoints_;
  Underlying underlying_;
};

// What a completion receives instead of a value: a search error, or the
// reason a suggestion could not be built.
using Error = std::variant<SearchError, Suggestion::Error>;

// The suggestion's own fields, the result's lists, address and metadata.
Result makeResult(const Suggestion& suggestion, const SearchResult& searchResult);

}  // namespace LumoraSearch::PlaceAutocomplete

template <>
struct std::hash<LumoraSearch::PlaceAutocomplete::PlaceType> {
  size_t operator()(const LumoraSearch::PlaceAutocomplete::PlaceType& type) const {
    return type.isPOI() ? 0 : 1 + static_cast<size_t>(type.queryType());
  }
};
