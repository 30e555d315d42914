/*
 * Builds one JSON telemetry event per offline search or region update and hands its text to the
 * platform client with a deferral of zero. The three search events share searchEventText, which
 * takes the event name and a function that picks the request fields for that kind. It adds the
 * dataset, version and tile lists, then describes the response's top result. The region update
 * skips request and result and carries the region and its tiles instead. Each event is turned into
 * text by toEventText, so member order in the output is sorted and not insertion order.
 */
#include "lumora/model/search_offline_events_sender.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "lumora/model/event_text.hpp"
#include "lumora/model/text_forms.hpp"

namespace lumora::search {
namespace {

using Json = nlohmann::json;

constexpr uint64_t kNoDeferral = 0;
constexpr auto kLastNamedResultType = ResultType::UserRecord;

// created is stamped from the local clock each time an event is built, so two events built from
// the same inputs differ in it.
void addCommonProperties(Json& event, const std::string& dataset, const std::string& version) {
  event["created"] = getDateTimeISO8601();
  event["dataset"] = dataset;
  event["datasetVersion"] = version;
}

void addCommonSearchProperties(Json& event, const std::string& dataset, const std::string& version,
                               const std::vector<std::string>& addressTiles,
                               const std::vector<std::string>& boundaryTiles) {
  addCommonProperties(event, dataset, version);
  event["addressTiles"] = addressTiles;
  event["boundaryTiles"] = boundaryTiles;
}

// Plain text is always written, even when empty. The optional overloads below write their member
// only when a value is present.
void addProperty(Json& event, const char* key, const std::string& text) {
  event[key] = text;
}

void addProperty(Json& event, const char* key, const std::optional<Point>& point) {
  // Example: a point at longitude 13.4, latitude 52.5 becomes {"lng": 13.4, "lat": 52.5}.
  if (point) event[key] = Json{{"lng", point->x}, {"lat", point->y}};
}

// Picked for optional numbers such as the limit, the distance and the radius. Optional points use
// the overload above instead.
template <typename Number>
void addProperty(Json& event, const char* key, const std::optional<Number>& number) {
  if (number) event[key] = *number;
}

Json addressObject(const SearchAddress& address) {
  Json object = Json::object();
  // Pointers to the optional members avoid copying the address strings just to test them.
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {"houseNumber", &address.houseNumber},
      {"street", &address.street},
      {"neighborhood", &address.neighborhood},
      {"locality", &address.locality},
      {"postcode", &address.postcode},
      {"place", &address.place},
      {"district", &address.district},
      {"region", &address.region},
      {"country", &address.country}};
  // Only the parts that are present are written, so an address with none becomes an empty object.
  for (const auto& [name, field] : fields) {
    if (*field) object[name] = **field;
  }
  return object;
}

// Describes the top result. Lists that should hold a first entry but are
// empty leave their member out.
void addResultProperty(Json& event, const SearchResponse& response) {
  // A response that carries an error, or that has an empty result list, gets no result member at
  // all.
  if (!response.results || response.results->empty()) return;
  const SearchResult& top = response.results->front();
  Json result = Json::object();
  result["id"] = top.id;
  // Types after UserRecord have no name text, so the type member is left out for them. This test
  // relies on the enum's numeric order.
  if (!top.types.empty() && top.types.front() <= kLastNamedResultType) {
    result["type"] = ResultTypeToString(top.types.front());
  }
  if (!top.names.empty()) result["name"] = top.names.front();
  if (!top.languages.empty()) result["language"] = top.languages.front();
  if (top.descrAddress) result["descrAddress"] = *top.descrAddress;
  addProperty(result, "distance", top.distance);
  addProperty(result, "center", top.center);
  // An absent or empty address list leaves out the address member.
  if (top.addresses && !top.addresses->empty()) {
    result["address"] = addressObject(top.addresses->front());
  }
  event["result"] = std::move(result);
}

void addForwardFields(Json& event, const RequestOptions& request) {
  addProperty(event, "queryString", request.query);
  addProperty(event, "proximity", request.options.proximity);
  addProperty(event, "origin", request.options.origin);
  addProperty(event, "limit", request.options.limit);
}

// An offline reverse geocoding carries its coordinate as the proximity.
void addReverseFields(Json& event, const RequestOptions& request) {
  // The coordinate is written under the key point, not proximity, so readers of the reverse event
  // find it there.
  addProperty(event, "point", request.options.proximity);
  addProperty(event, "limit", request.options.limit);
}

// A street-address lookup carries the street as the query and its radius as
// the user-record distance threshold.
void addStreetAddressesFields(Json& event, const RequestOptions& request) {
  addProperty(event, "street", request.query);
  addProperty(event, "proximity", request.options.proximity);
  // The radius comes from urDistanceThreshold, as the comment above explains, and is omitted when
  // unset.
  addProperty(event, "radius", request.options.urDistanceThreshold);
}

// Fields shared by all three search events come first, then the kind-specific request fields, then
// the top result. A later write to the same key would replace an earlier one.
std::string searchEventText(const char* name, const std::string& dataset,
                            const std::string& version,
                            const std::vector<std::string>& addressTiles,
                            const std::vector<std::string>& boundaryTiles,
                            const SearchResponse& response,
                            void (*addRequestFields)(Json&, const RequestOptions&)) {
  Json event = Json::object();
  event["event"] = name;
  addCommonSearchProperties(event, dataset, version, addressTiles, boundaryTiles);
  addRequestFields(event, response.request);
  addResultProperty(event, response);
  return toEventText(event);
}

}  // namespace

void SearchOfflineEventsSender::onSearchForward(const std::string& dataset,
                                                const std::string& version,
                                                const std::vector<std::string>& addressTiles,
                                                const std::vector<std::string>& boundaryTiles,
                                                const SearchResponse& response) const {
  // Building the text and posting happen on the caller's thread; this class holds no lock and
  // keeps no state beyond the client pointer.
  platformClient_->postDeferredEvent(
      searchEventText("search.offline.forward", dataset, version, addressTiles, boundaryTiles,
                      response, addForwardFields),
      kNoDeferral);
}

void SearchOfflineEventsSender::onSearchReverse(const std::string& dataset,
                                                const std::string& version,
                                                const std::vector<std::string>& addressTiles,
                                                const std::vector<std::string>& boundaryTiles,
                                                const SearchResponse& response) const {
  platformClient_->postDeferredEvent(
      searchEventText("search.offline.reverse", dataset, version, addressTiles, boundaryTiles,
                      response, addReverseFields),
      kNoDeferral);
}

void SearchOfflineEventsSender::onSearchAddresses(const std::string& dataset,
                                                  const std::string& version,
                                                  const std::vector<std::string>& addressTiles,
                                                  const std::vector<std::string>& boundaryTiles,
                                                  const SearchResponse& response) const {
  platformClient_->postDeferredEvent(
      searchEventText("search.offline.street_addresses", dataset, version, addressTiles,
                      boundaryTiles, response, addStreetAddressesFields),
      kNoDeferral);
}

void SearchOfflineEventsSender::onUpdateRegion(const std::string& dataset,
                                               const std::string& version,
                                               const std::string& region,
                                               const std::vector<std::string>& tiles) const {
  Json event = Json::object();
  // No response is involved here, so there is no result member; the tile list is written as given,
  // including when it is empty.
  event["event"] = "search.offline.update_region";
  addCommonProperties(event, dataset, version);
  event["region"] = region;
  event["tiles"] = tiles;
  platformClient_->postDeferredEvent(toEventText(event), kNoDeferral);
}

}  // namespace lumora::search
