/*
 * Builds the values that place autocomplete takes and returns: it expands an empty type filter to
 * every place type, turns chosen countries into codes, makes suggestions from either a core result
 * or a server search result, and assembles the selected place from a suggestion and the search
 * result it resolved to. Both suggestion factories check the result type before the coordinates,
 * so a result that fails both reports invalidResultType. A suggestion made from a core result
 * keeps that result and its request options so that selection can retrieve it later; one made from
 * a search result keeps the result itself.
 */
#include "lumora/api/facades/place_autocomplete_values.hpp"

#include "lumora/api/values/address_components.hpp"
#include "lumora/api/values/core_backed_suggestion.hpp"

namespace LumoraSearch::PlaceAutocomplete {

using lumora::common::makeUnexpected;

// POI comes first, then the units in the order of AdministrativeUnit::all(). The list therefore
// always holds at least POI, so filterTypes never yields an empty filter.
std::vector<PlaceType> PlaceType::allTypes() {
  std::vector<PlaceType> types{POI()};
  for (const auto& unit : AdministrativeUnit::all())
    types.push_back(administrativeUnit(unit));
  return types;
}

// The filter follows the order of types, and a type listed twice gives two equal entries; an empty
// types list stands for every type of allTypes().
std::vector<SearchQueryType> Options::filterTypes() const {
  std::vector<SearchQueryType> filter;
  for (const auto& type : types.empty() ? PlaceType::allTypes() : types)
    filter.push_back(type.queryType());
  return filter;
}

// No countries gives an empty list, in the same order as countries.
std::vector<std::string> Options::countryCodes() const {
  std::vector<std::string> codes;
  for (const auto& country : countries)
    codes.push_back(country.countryCode());
  return codes;
}

lumora::common::Expected<Suggestion, Suggestion::Error> Suggestion::fromCoreResult(
    std::shared_ptr<const CoreSearchResultProtocol> coreResult,
    lumora::search::RequestOptions requestOptions) {
  // The type is checked first, so a result that has neither a usable type nor a center fails with
  // invalidResultType.
  auto placeType = SearchResultType::fromCore(coreResult->types());
  if (!placeType) return makeUnexpected(Error::invalidResultType);
  const auto center = coreResult->center();
  // An absent center and a center that fails the host's validity check both give
  // invalidCoordinates.
  if (!center || !lumora::host::isValidCoordinate(*center)) {
    return makeUnexpected(Error::invalidCoordinates);
  }
  const auto& core = *coreResult;
  Suggestion suggestion(std::move(*placeType), *center,
                        CoreLink{coreResult, std::move(requestOptions)});
  // Only the first name is used; with no names the name stays an empty string.
  if (!core.names().empty()) suggestion.name_ = core.names().front();
  suggestion.description_ = core.descrAddress();
  suggestion.iconName_ = core.icon();
  suggestion.distance_ = core.distance();
  // The core reports the ETA as a bare number, which is wrapped here as a measurement in minutes.
  if (const auto eta = core.eta()) {
    suggestion.estimatedTime_ =
        lumora::host::DurationMeasurement(*eta, lumora::host::DurationUnit::Minutes);
  }
  // Absent categories become an empty list rather than staying absent.
  suggestion.categories_ = core.categories().value_or(std::vector<std::string>{});
  // Each core routable point is converted on its own; absent points leave the list empty.
  for (const auto& point :
       core.routablePoints().value_or(std::vector<lumora::search::RoutablePoint>{}))
    suggestion.routablePoints_.push_back(RoutablePoint::fromCore(point));
  return suggestion;
}

lumora::common::Expected<Suggestion, Suggestion::Error> Suggestion::fromSearchResult(
    std::shared_ptr<const SearchResult> searchResult) {
  // Any SearchResult that is not a ServerSearchResult is refused, whatever coordinate it has.
  const auto server = std::dynamic_pointer_cast<const ServerSearchResult>(searchResult);
  if (!server) return makeUnexpected(Error::invalidResultType);
  if (!lumora::host::isValidCoordinate(server->coordinate())) {
    return makeUnexpected(Error::invalidCoordinates);
  }
  // The search result itself becomes the underlying value, so selecting this suggestion needs no
  // retrieval.
  Suggestion suggestion(server->type(), server->coordinate(), std::move(searchResult));
  suggestion.name_ = server->name();
  suggestion.description_ = server->descriptionText();
  suggestion.iconName_ = server->iconName();
  suggestion.distance_ = server->distance();
  suggestion.estimatedTime_ = server->estimatedTime();
  suggestion.categories_ = server->categories().value_or(std::vector<std::string>{});
  suggestion.routablePoints_ = server->routablePoints().value_or(std::vector<RoutablePoint>{});
  return suggestion;
}

// Name, description, type, coordinate, icon, distance and ETA come from the suggestion, while the
// routable points and categories come from the search result. The seven trailing nullopts are the
// metadata fields that are filled in below.
Result makeResult(const Suggestion& suggestion, const SearchResult& searchResult) {
  Result result{suggestion.name(),
                suggestion.description(),
                suggestion.placeType(),
                suggestion.coordinate(),
                suggestion.iconName(),
                suggestion.distance(),
                suggestion.estimatedTime(),
                searchResult.routablePoints().value_or(std::vector<RoutablePoint>{}),
                searchResult.categories().value_or(std::vector<std::string>{}),
                AddressComponents::fromSearchResult(searchResult),
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                std::nullopt};
  // Without metadata, phone, website, reviews, rating, hours and images all stay empty.
  if (const auto& metadata = searchResult.metadata()) {
    result.phone = metadata->phone;
    result.website = metadata->website;
    result.reviewCount = metadata->reviewCount;
    result.averageRating = metadata->averageRating;
    result.openHours = metadata->openHours;
    result.primaryImage = metadata->primaryImage;
    result.otherImages = metadata->otherImages;
  }
  return result;
}

}  // namespace LumoraSearch::PlaceAutocomplete
