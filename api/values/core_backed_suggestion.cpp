/*
 * Builds the public suggestion and result objects from one core result together with its whole
 * answer. Each kind's make checks the core result's types (and, for server results, its center)
 * and returns null when they don't fit, so a caller can try the kinds in turn. Every kind fills
 * the common part through SuggestionFields::from and then adjusts a few fields of its own. The
 * kept CoreSearchResultResponse also feeds coreSearchRequest, which rebuilds the request's query
 * and proximity on each call.
 */
#include "lumora/api/values/core_backed_suggestion.hpp"

#include "lumora/platform/host/location.hpp"

namespace LumoraSearch {
namespace {

using lumora::search::ResultType;

// True only when the result has exactly one type and it is `type`; an empty list or a list like
// [Query, Poi] gives false.
bool typesAre(const CoreSearchResultProtocol& result, ResultType type) {
  const auto& types = result.types();
  return types.size() == 1 && types.front() == type;
}

// Metres between the two coordinates, as the host location type measures them.
double metresBetween(Coordinate from, Coordinate to) {
  lumora::host::Location a;
  a.coordinate = from;
  lumora::host::Location b;
  b.coordinate = to;
  return a.distanceFrom(b);
}

}  // namespace

// Core proximity is x = longitude, y = latitude, and fromCorePoint swaps it back to a platform
// coordinate; a request without proximity leaves it absent.
SearchRequestOptions CoreResponseProvider::coreSearchRequest() const {
  const auto& request = originalResponse().coreResponse->request();
  std::optional<Coordinate> proximity;
  if (request.options.proximity) proximity = fromCorePoint(*request.options.proximity);
  return {request.query, proximity};
}

// Only the first name and the first address are used. A result with no names gives nothing, so
// every kind's make returns null for it.
std::optional<SuggestionFields> SuggestionFields::from(CoreSearchResultResponse original) {
  const auto& core = *original.coreResult;
  if (core.names().empty()) return std::nullopt;
  SuggestionFields fields;
  fields.id = core.id();
  fields.name = core.names().front();
  if (const auto& addresses = core.addresses(); addresses && !addresses->empty()) {
    fields.address = Address::fromCore(addresses->front());
  }
  fields.descriptionText = core.descrAddress();
  fields.iconName = core.icon();
  fields.serverIndex = core.serverIndex();
  fields.categories = core.categories();
  fields.distance = core.distance();
  // Batch resolve needs an action marked multi-retrievable; a result without an action gives
  // false.
  fields.batchResolveSupported = core.action() && core.action()->multiRetrievable;
  // Moved in last, so every read through `core` happens first.
  fields.originalResponse = std::move(original);
  return fields;
}

ServerSearchResult::ServerSearchResult(SuggestionFields fields, SearchResultType type,
                                       Coordinate coordinate)
    : CoreBackedSuggestion(std::move(fields), type.suggestType()),
      type_(std::move(type)),
      coordinate_(coordinate) {}

// A result needs a center, a result type made from its types, and a name from
// SuggestionFields::from. `original` is passed by value there and so is copied, because its
// request is still read below for proximity.
std::shared_ptr<ServerSearchResult> ServerSearchResult::make(CoreSearchResultResponse original) {
  const auto& core = *original.coreResult;
  const auto center = core.center();
  if (!center) return nullptr;
  auto type = SearchResultType::fromCore(core.types());
  if (!type) return nullptr;
  auto fields = SuggestionFields::from(original);
  if (!fields) return nullptr;
  std::shared_ptr<ServerSearchResult> result(
      new ServerSearchResult(std::move(*fields), std::move(*type), *center));
  result->matchingName_ = core.matchingName();
  if (const auto eta = core.eta()) {
    result->estimatedTime_ =
        lumora::host::DurationMeasurement(*eta, lumora::host::DurationUnit::Minutes);
  }
  if (const auto& metadata = core.metadata()) {
    result->metadata_ = SearchResultMetadata::fromCore(*metadata);
  }
  if (const auto accuracy = core.accuracy()) {
    result->accuracy_ = searchResultAccuracyFromCore(*accuracy);
  }
  if (const auto& points = core.routablePoints()) {
    std::vector<RoutablePoint> routable;
    routable.reserve(points->size());
    for (const auto& point : *points)
      routable.push_back(RoutablePoint::fromCore(point));
    result->routablePoints_ = std::move(routable);
  }
  // The core's own distance wins. Only when it is absent and the request had a proximity is the
  // distance measured from the proximity to the center; a core distance of 120 stays 120.
  const auto& proximity = original.coreResponse->request().options.proximity;
  if (!result->fields_.distance && proximity) {
    result->fields_.distance = metresBetween(fromCorePoint(*proximity), *center);
  }
  return result;
}

std::shared_ptr<SearchResultSuggestionImpl> SearchResultSuggestionImpl::make(
    CoreSearchResultResponse original) {
  const auto& core = *original.coreResult;
  // Results with a center belong to ServerSearchResult, so this kind takes only results without
  // one.
  if (core.center()) return nullptr;
  std::optional<SearchSuggestType> type;
  // Address subtypes are checked first, so an all-address type list is chosen before the
  // single-type checks run.
  if (auto subtypes = addressSubtypesFromCore(core.types())) {
    type = SearchSuggestType::address(std::move(*subtypes));
  } else if (typesAre(core, ResultType::Query)) {
    type = SearchSuggestType::query();
  } else if (typesAre(core, ResultType::Poi)) {
    type = SearchSuggestType::POI();
  } else {
    return nullptr;
  }
  auto fields = SuggestionFields::from(std::move(original));
  if (!fields) return nullptr;
  return std::shared_ptr<SearchResultSuggestionImpl>(
      new SearchResultSuggestionImpl(std::move(*fields), std::move(*type)));
}

std::shared_ptr<SearchCategorySuggestionImpl> SearchCategorySuggestionImpl::make(
    CoreSearchResultResponse original) {
  if (!typesAre(*original.coreResult, ResultType::Category)) return nullptr;
  auto fields = SuggestionFields::from(std::move(original));
  if (!fields) return nullptr;
  // Cleared after from, which copied the core icon.
  fields->iconName.reset();
  return std::shared_ptr<SearchCategorySuggestionImpl>(
      new SearchCategorySuggestionImpl(std::move(*fields), SearchSuggestType::category()));
}

std::shared_ptr<SearchQuerySuggestionImpl> SearchQuerySuggestionImpl::make(
    CoreSearchResultResponse original) {
  if (!typesAre(*original.coreResult, ResultType::Query)) return nullptr;
  auto fields = SuggestionFields::from(std::move(original));
  if (!fields) return nullptr;
  fields->iconName.reset();
  // Cleared here because from copied the core's index.
  fields->serverIndex.reset();
  return std::shared_ptr<SearchQuerySuggestionImpl>(
      new SearchQuerySuggestionImpl(std::move(*fields), SearchSuggestType::query()));
}

std::shared_ptr<ExternalRecordPlaceholder> ExternalRecordPlaceholder::make(
    CoreSearchResultResponse original) {
  const auto& core = *original.coreResult;
  const auto layer = core.layer();
  // The layer becomes this record's data layer identifier.
  if (!layer || !typesAre(core, ResultType::UserRecord)) return nullptr;
  // Read before `original` is moved into from.
  const auto userRecordID = core.userRecordID();
  auto fields = SuggestionFields::from(std::move(original));
  if (!fields) return nullptr;
  // When present, the user record id replaces the core id.
  if (userRecordID) fields->id = *userRecordID;
  fields->descriptionText.reset();
  // The core description is dropped and rebuilt from the medium formatted address, so a record
  // without an address has no description.
  if (fields->address) fields->descriptionText = fields->address->formattedAddress(Address::medium);
  // History and favorites layers get fixed icon names; any other layer keeps the icon the core
  // gave.
  if (*layer == kHistoryLayer) {
    fields->iconName = "history icon";
  } else if (*layer == kFavoritesLayer) {
    fields->iconName = "favorite icon";
  }
  return std::shared_ptr<ExternalRecordPlaceholder>(
      new ExternalRecordPlaceholder(std::move(*fields), *layer));
}

}  // namespace LumoraSearch
