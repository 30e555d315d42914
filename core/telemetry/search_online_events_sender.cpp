/*
 * Builds the JSON telemetry events of online search. createEvent gathers the fields every event
 * shares from the request, the optional session, the clock and the location provider. onStart,
 * onQueryChanged and onSelected add their own fields and post the text at once through the
 * platform client, while createFeedbackEvent only returns the template for the feedback code to
 * complete. Each event asks the provider anew, so location and viewport are read at the moment the
 * event is built.
 */
#include "lumora/core/telemetry/search_online_events_sender.hpp"

#include <nlohmann/json.hpp>

#include "lumora/model/event_text.hpp"
#include "lumora/model/geo_utils.hpp"
#include "lumora/model/text_forms.hpp"
#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/util.hpp"

namespace lumora::search {
namespace {

using Json = nlohmann::json;

// x then y, that is, longitude first and latitude second.
Json pointArray(const Point& point) {
  return Json::array({point.x, point.y});
}

// Query types go out as their numeric enum values, not as names.
Json typeNumbers(const std::vector<QueryType>& types) {
  Json numbers = Json::array();
  for (auto type : types)
    numbers.push_back(static_cast<uint32_t>(type));
  return numbers;
}

// Shared by start, select and feedback events; query-change events add only the proximity.
void addSearchProperties(Json& event, const RequestOptions& request) {
  const auto& options = request.options;
  if (options.proximity) event["proximity"] = pointArray(*options.proximity);
  if (options.limit) event["limit"] = *options.limit;
  event["queryString"] = request.query;
}

// The parameters that shaped the request beyond the common fields, with the
// same pairings as the request itself: an ETA type only with a navigation
// profile, a search-along-route type only with a route.
Json requestParameters(const SearchOptions& options) {
  // Starts as an empty object, so a request with none of these options gives {} rather than null.
  Json parameters = Json::object();
  if (options.origin) parameters["origin"] = pointArray(*options.origin);
  if (options.navProfile) {
    parameters["navigation_profile"] = *options.navProfile;
    if (options.etaType) parameters["eta_type"] = *options.etaType;
  }
  if (options.route) {
    parameters["route"] = encodePolyline6(*options.route);
    parameters["route_geometry"] = "polyline6";
    if (options.sarType) parameters["sar_type"] = *options.sarType;
  }
  if (options.timeDeviation) parameters["time_deviation"] = *options.timeDeviation;
  // Add-on entries are written last, so an entry with the same name as a field above replaces that
  // field.
  if (options.addonAPI) {
    for (const auto& [name, value] : *options.addonAPI)
      parameters[name] = value;
  }
  return parameters;
}

// The provider's answer; nothing when there is no provider or it throws.
template <typename Answer>
std::optional<Answer> askProvider(LocationProvider* provider,
                                  std::optional<Answer> (LocationProvider::*ask)()) {
  if (!provider) return std::nullopt;
  // Catching everything keeps a failing provider from stopping the event: the warning is logged
  // and the field is simply left out.
  try {
    return (provider->*ask)();
  } catch (...) {
    common::Log::warning("The location provider threw: " + common::currentExceptionMessage(),
                         "Questra");
    return std::nullopt;
  }
}

}  // namespace

SearchOnlineEventsSender::SearchOnlineEventsSender(
    std::string baseUrl, std::string userAgent, std::shared_ptr<PlatformClient> platformClient,
    std::shared_ptr<LocationProvider> locationProvider)
    : baseUrl_(std::move(baseUrl)),
      userAgent_(std::move(userAgent)),
      platformClient_(std::move(platformClient)),
      locationProvider_(std::move(locationProvider)) {}

Json SearchOnlineEventsSender::createEvent(const std::string& name,
                                           const std::optional<std::string>& sessionId,
                                           const RequestOptions& request) const {
  Json event = Json::object();
  // The request's endpoint is joined to the base URL as it is, with no separator added.
  event["endpoint"] = baseUrl_ + request.endpoint;
  event["event"] = name;
  event["sessionIdentifier"] = !request.sessionID.empty() ? request.sessionID
                               : sessionId                ? *sessionId
                                                          : common::util::generateUUID();
  // The timestamp is taken when the event is built, not when the request ran.
  event["created"] = getDateTimeISO8601();
  event["userAgent"] = userAgent_;

  const auto& options = request.options;
  if (options.countries) event["country"] = *options.countries;
  if (options.language) event["language"] = *options.language;
  if (options.types) event["types"] = typeNumbers(*options.types);
  if (options.bbox) {
    const auto& box = *options.bbox;
    // The order is min x, min y, max x, max y.
    event["bbox"] = Json::array({box.min.x, box.min.y, box.max.x, box.max.y});
  }
  if (options.fuzzyMatch) event["fuzzyMatch"] = *options.fuzzyMatch;

  // currentLocation and currentViewport each call the provider once, so a throwing provider drops
  // only its own fields.
  if (const auto location = currentLocation()) {
    event["lng"] = location->x;
    event["lat"] = location->y;
  }
  if (const auto viewport = currentViewport()) {
    // The map center is the midpoint of the viewport's corners: a viewport from x 10 to x 12 gives
    // mapCenterLng 11.
    event["mapCenterLng"] = (viewport->min.x + viewport->max.x) * 0.5;
    event["mapCenterLat"] = (viewport->min.y + viewport->max.y) * 0.5;
    event["mapZoom"] = getMapZoom(*viewport);
  }
  return event;
}

std::optional<Point> SearchOnlineEventsSender::currentLocation() const {
  return askProvider(locationProvider_.get(), &LocationProvider::getLocation);
}

std::optional<LonLatBBox> SearchOnlineEventsSender::currentViewport() const {
  return askProvider(locationProvider_.get(), &LocationProvider::getViewport);
}

Json SearchOnlineEventsSender::createFeedbackEvent(const RequestOptions& request) const {
  Json event = createEvent("search.feedback", std::nullopt, request);
  // The finished feedback event overwrites this schema with "search.feedback-2.3".
  event["schema"] = "search.feedback-2.2";
  addSearchProperties(event, request);
  // The extra parameters are embedded as text, as an empty object when the request had none.
  event["requestParamsJSON"] = toEventText(requestParameters(request.options));
  return event;
}

Json SearchOnlineEventsSender::createFeedbackEvent(const RequestOptions& request,
                                                   const SearchResult& result) const {
  Json event = createFeedbackEvent(request);
  // -1 marks a result without a server index, the same value makeFeedbackTemplate writes when
  // there is no result at all.
  event["resultIndex"] = result.serverIndex ? static_cast<int64_t>(*result.serverIndex) : -1;
  if (!result.names.empty()) event["selectedItemName"] = result.names.front();
  event["resultId"] = result.id;
  if (result.center) event["resultCoordinates"] = pointArray(*result.center);
  return event;
}

void SearchOnlineEventsSender::onStart(const std::optional<std::string>& sessionId,
                                       const RequestOptions& request) const {
  Json event = createEvent("search.start", sessionId, request);
  addSearchProperties(event, request);
  // Posted at once, unlike the user-activity events, which go through postDeferredEvent.
  platformClient_->postEvent(toEventText(event));
}

void SearchOnlineEventsSender::onQueryChanged(const std::optional<std::string>& sessionId,
                                              const RequestOptions& request,
                                              const std::string& newQuery,
                                              const std::string& oldQuery) const {
  if (oldQuery.empty() || newQuery == oldQuery) return;
  Json event = createEvent("search.query_change", sessionId, request);
  // Only the proximity is added: this event carries no limit and no queryString, because oldQuery
  // and newQuery stand in for it.
  if (request.options.proximity) event["proximity"] = pointArray(*request.options.proximity);
  event["oldQuery"] = oldQuery;
  event["newQuery"] = newQuery;
  platformClient_->postEvent(toEventText(event));
}

void SearchOnlineEventsSender::onSelected(const std::optional<std::string>& sessionId,
                                          const RequestOptions& request,
                                          const SearchResult& result) const {
  if (!result.serverIndex) return;
  Json event = createEvent("search.select", sessionId, request);
  addSearchProperties(event, request);
  // The select event names the result "resultPlaceName", where the feedback template calls the
  // same value "selectedItemName".
  event["resultIndex"] = *result.serverIndex;
  if (!result.names.empty()) event["resultPlaceName"] = result.names.front();
  event["resultId"] = result.id;
  platformClient_->postEvent(toEventText(event));
}

}  // namespace lumora::search
