/*
 * Sends feedback events. sendEvent takes a snapshot of the event with the current viewport and
 * picks a template: the core is asked for one, asynchronously, for events about a core answer, and
 * a local template is used otherwise. complete then moves to the encoding queue, where
 * completeEvent merges in the attributes of the event type and the application, serialises the
 * JSON, and deliver posts it to the destination engine. Because the manager and the destination
 * are held weakly, a manager that is gone drops the event silently, and an engine that is gone
 * drops it with a warning. The delegate is read and written under delegateMutex_.
 */
#include "lumora/api/feedback/feedback_manager.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lumora/api/logging/logger.hpp"
#include "lumora/model/text_forms.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/util.hpp"

namespace LumoraSearch {

namespace core = lumora::search;
using Json = nlohmann::json;

// What a sent event needs until it is delivered: a copy of the event taken
// when it was sent, the manager (weakly) and its queue, and where it goes.
struct FeedbackManager::PendingRequest {
  // A copy is taken at send time, so later changes to the caller's event do not reach what is
  // sent.
  std::shared_ptr<const FeedbackEvent> event;
  // A weak reference, so that pending work does not keep the manager alive.
  std::weak_ptr<const FeedbackManager> manager;
  std::shared_ptr<lumora::host::DispatchQueue> encoding;
  bool autoFlush = false;
  // This starts as the delegate's engine; sendEvent replaces it with the answer's own engine when
  // the answer names one.
  std::weak_ptr<CoreSearchEngineProtocol> destination;
};

namespace {

constexpr const char* kSchema = "search.feedback-2.3";
// "resultIndex" of an event that names no result of a server's list.
constexpr int kNoResultIndex = -1;
// Zoom level 0 shows the whole world; each level halves the span.
constexpr double kWorldLongitudes = 360.0;
constexpr double kWorldLatitudes = 180.0;
// A box of one point is taken this wide, so that its zoom stays finite.
constexpr double kNarrowestSpan = 0.00001;

// The feedback schema names a type it does not know "unknown".
std::string typeName(std::string_view name) {
  // For example, an empty name becomes "unknown", and "poi" stays "poi".
  return name.empty() ? "unknown" : std::string(name);
}

Json coordinateArray(Coordinate coordinate) {
  // Longitude comes before latitude, in the order used for every coordinate pair in the event.
  return Json::array({coordinate.longitude, coordinate.latitude});
}

// Standard Base64 of any size, in pieces the 32-bit encoder takes whole.
std::string base64(const std::vector<uint8_t>& bytes) {
  // A piece is 3,145,728 bytes, which fits in uint32_t. Because that is a multiple of 3, each
  // piece ends on a whole 3-byte group and the joined pieces equal one encoding. For example,
  // 7,000,000 bytes are encoded as 3,145,728 + 3,145,728 + 708,544 bytes, and only the last piece
  // can carry padding.
  constexpr size_t kPiece = size_t{3} << 20;  // a multiple of 3: no padding inside
  std::string encoded;
  // This reserves the exact encoded length, padding included.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t start = 0; start < bytes.size(); start += kPiece) {
    const size_t length = std::min(kPiece, bytes.size() - start);
    encoded += core::base64Encode(bytes.data() + start, static_cast<uint32_t>(length));
  }
  return encoded;
}

std::string upperCaseUuid() {
  // The UUID is upper-cased character by character; digits and hyphens are left as they are.
  std::string uuid = lumora::common::util::generateUUID();
  std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return uuid;
}

std::optional<Json> metadataMap(const EventAppMetadata& metadata) {
  Json map = Json::object();
  if (metadata.name) map["name"] = *metadata.name;
  if (metadata.version) map["version"] = *metadata.version;
  if (metadata.userId) map["userId"] = *metadata.userId;
  if (metadata.sessionId) map["sessionId"] = *metadata.sessionId;
  // When no field is set the result is nullopt, and the caller erases "appMetadata" instead of
  // sending an empty object.
  if (map.empty()) return std::nullopt;
  return map;
}

void setOrErase(Json& attributes, const char* key, const std::optional<std::string>& value) {
  if (value) {
    attributes[key] = *value;
  } else {
    // Erasing ensures that a value the template held for the key does not survive when the event
    // has none.
    attributes.erase(key);
  }
}

}  // namespace

void FeedbackManager::setDelegate(const std::shared_ptr<FeedbackManagerDelegate>& delegate) {
  lumora::common::MutexLock lock(delegateMutex_);
  // Only a weak reference is stored, so the manager never keeps its delegate alive.
  delegate_ = delegate;
}

std::shared_ptr<FeedbackManagerDelegate> FeedbackManager::delegate() const {
  lumora::common::MutexLock lock(delegateMutex_);
  return delegate_.lock();
}

lumora::common::Expected<void, SearchError> FeedbackManager::sendEvent(
    const std::shared_ptr<FeedbackEvent>& event, bool autoFlush) {
  const auto delegate = this->delegate();
  // Without a delegate the event is not sent, yet success is returned.
  if (!delegate) {
    Logger::questra().debug("Cant build FeedbackEvent, wouldn't send", LogCategory::telemetry);
    return {};
  }
  const auto wrapper = delegate->locationProviderWrapper();
  // The viewport is set on the caller's event before the copy, so both carry it.
  event->setViewPort(wrapper ? wrapper->getViewport() : std::nullopt);
  const auto engine = delegate->engine();

  auto request = std::make_shared<PendingRequest>();
  request->event = std::make_shared<const FeedbackEvent>(*event);
  request->manager = weak_from_this();
  request->encoding = encoding_;
  request->autoFlush = autoFlush;
  request->destination = engine;

  // Events about a core answer are asked of the core; the answer's own
  // engine, when it names one, receives the finished event.
  const auto askCore = [&](const std::shared_ptr<const CoreSearchResponseProtocol>& response,
                           const std::shared_ptr<const CoreSearchResultProtocol>& result) {
    if (auto answering = response->answeringEngine()) request->destination = *answering;
    return engine->makeFeedbackEvent(response->request(), result, [request](std::string text) {
      auto parsed = EventsManager::parseEventTemplate(text);
      if (!parsed) {
        Logger::questra().error("Failed to prepare event template, error: " +
                                parsed.error().toPlatformError().localizedDescription());
        return;
      }
      complete(request, std::move(parsed->attributes));
    });
  };

  // A default-constructed Expected<void> holds success, so the local-template branch always
  // returns success.
  lumora::common::Expected<void, SearchError> made;
  if (const auto* missing = std::get_if<FeedbackEvent::MissingResult>(&event->type())) {
    made = askCore(missing->response, nullptr);
  } else if (const auto* backed = std::get_if<FeedbackEvent::CoreResult>(&event->type())) {
    made = askCore(backed->response, backed->result);
  } else {
    // Record and suggestion events are completed at once from the local template, though still on
    // the encoding queue.
    complete(request, EventsManager::makeEventTemplate("search.feedback"));
  }
  if (!made) {
    Logger::questra().debug("Unable to process FeedbackEvent", LogCategory::telemetry);
  }
  return made;
}

void FeedbackManager::complete(std::shared_ptr<const PendingRequest> request,
                               EventAttributes eventTemplate) {
  // The queue is taken out before request is moved into the lambda.
  const auto queue = request->encoding;
  queue->async([request = std::move(request), eventTemplate = std::move(eventTemplate)]() mutable {
    // If the manager is gone when the task runs, the event is dropped without a log.
    if (const auto manager = request->manager.lock()) {
      manager->completeEvent(std::move(eventTemplate), *request);
    }
  });
}

void FeedbackManager::completeEvent(EventAttributes attributes,
                                    const PendingRequest& request) const {
  // Invalid UTF-8 in the application's texts is replaced, never thrown. The
  // attributes go before the text is handed on: one copy of a screenshot
  // fewer at once.
  std::string eventJson = addFeedbackAttributes(std::move(attributes), *request.event)
                              .dump(-1, ' ', false, Json::error_handler_t::replace);
  // The JSON string is built before delivery, so a failed delivery still costs the full
  // serialisation.
  deliver(eventJson, request);
}

void FeedbackManager::deliver(const std::string& eventJson, const PendingRequest& request) {
  const auto engine = request.destination.lock();
  if (!engine) {
    Logger::questra().warning("FeedbackEvent dropped: the engine it concerns is gone",
                              LogCategory::telemetry);
    return;
  }
  // autoFlush is passed on unchanged to the engine.
  engine->postEvent(eventJson, request.autoFlush);
}

EventAttributes FeedbackManager::addRecordAttributes(EventAttributes attributes,
                                                     const RecordSummary& record) const {
  // Records belong to no server list, so they get index -1 and a placeholder query.
  attributes["resultIndex"] = kNoResultIndex;
  attributes["queryString"] = attributePlaceholder_;
  attributes["resultId"] = record.identifier;
  attributes["selectedItemName"] = record.name;
  // The key is omitted when the record has no coordinate.
  if (record.coordinate) attributes["resultCoordinates"] = coordinateArray(*record.coordinate);
  return attributes;
}

EventAttributes FeedbackManager::addResponseAttributes(
    EventAttributes attributes, const CoreSearchResponseProtocol& response,
    const std::shared_ptr<const CoreSearchResultProtocol>& result, bool isReproducible) const {
  const auto& request = response.request();
  const auto& options = request.options;
  attributes["queryString"] = request.query;
  // Each optional request option is either set or erased, so the core template's value never
  // stands in for an option the request did not use.
  if (options.countries) {
    attributes["country"] = *options.countries;
  } else {
    attributes.erase("country");
  }
  if (options.fuzzyMatch) {
    attributes["fuzzyMatch"] = *options.fuzzyMatch;
  } else {
    attributes.erase("fuzzyMatch");
  }
  if (options.limit) {
    attributes["limit"] = *options.limit;
  } else {
    attributes.erase("limit");
  }
  if (options.types) {
    Json names = Json::array();
    for (auto type : *options.types)
      names.push_back(typeName(core::queryType2string(type)));
    attributes["types"] = std::move(names);
  } else {
    attributes.erase("types");
  }
  attributes["sessionIdentifier"] = request.sessionID;
  // The result list is attached for a missing result, or for a chosen result only when the answer
  // held at least two results; a chosen result among one is sent without the list. A nullopt from
  // searchResultsJSON erases the key.
  if (const auto results = response.results(); results && (!result || results->size() >= 2)) {
    setOrErase(attributes, "searchResultsJSON", searchResultsJSON(*results, isReproducible));
  }
  if (const auto& box = options.bbox) {
    // The order is min longitude, min latitude, max longitude, max latitude.
    attributes["bbox"] = Json::array({box->min.x, box->min.y, box->max.x, box->max.y});
  }
  if (const auto& proximity = options.proximity) {
    attributes["proximity"] = Json::array({proximity->x, proximity->y});
  }
  attributes["responseUuid"] = response.responseUUID();

  const auto serverIndex = result ? result->serverIndex() : std::nullopt;
  // This is the server index of the chosen result, or -1 for a missing result or a result without
  // one.
  attributes["resultIndex"] = serverIndex.value_or(kNoResultIndex);
  attributes["selectedItemName"] =
      result && !result->names().empty() ? result->names().front() : attributePlaceholder_;
  if (result) {
    attributes["language"] = result->languages();
  } else {
    attributes.erase("language");
  }
  attributes["resultId"] = result ? result->id() : attributePlaceholder_;
  if (const auto center = result ? result->center() : std::nullopt) {
    attributes["resultCoordinates"] = coordinateArray(*center);
  }
  return attributes;
}

EventAttributes FeedbackManager::addFeedbackAttributes(EventAttributes attributes,
                                                       const FeedbackEvent& event) const {
  const bool reproducible = event.isReproducible();
  // Each record type picks the recordFields overload for its pointer: IndexableRecord for user
  // records, SearchSuggestion for suggestions, and SearchResult for results.
  attributes = std::visit(
      [&](const auto& type) {
        using T = std::decay_t<decltype(type)>;
        if constexpr (std::is_same_v<T, FeedbackEvent::MissingResult>) {
          return addResponseAttributes(std::move(attributes), *type.response, nullptr,
                                       reproducible);
        } else if constexpr (std::is_same_v<T, FeedbackEvent::CoreResult>) {
          return addResponseAttributes(std::move(attributes), *type.response, type.result,
                                       reproducible);
        } else {
          return addRecordAttributes(std::move(attributes), recordFields(*type.record));
        }
      },
      event.type());

  // These are set after the type attributes, so the schema and the reason override anything the
  // template held.
  attributes["schema"] = kSchema;
  attributes["feedbackReason"] = event.reason.value_or(attributePlaceholder_);
  setOrErase(attributes, "feedbackText", event.text);
  setOrErase(attributes, "keyboardLocale", event.keyboardLocale);
  setOrErase(attributes, "orientation", event.deviceOrientation);
  if (const auto& viewport = event.viewPort()) {
    // The center is the midpoint of each axis. For example, longitudes -10..10 and latitudes 0..10
    // give a center of (5, 0) and a zoom of log2(18), about 4.17.
    attributes["mapZoom"] = mapZoom(*viewport);
    attributes["mapCenterLatitude"] = (viewport->max.y + viewport->min.y) * 0.5;
    attributes["mapCenterLongitude"] = (viewport->max.x + viewport->min.x) * 0.5;
  }
  setOrErase(attributes, "screenshot",
             event.screenshotData ? std::optional(base64(*event.screenshotData)) : std::nullopt);
  // A new identifier is made on every completion, so two events never share one.
  attributes["feedbackId"] = upperCaseUuid();
  if (auto metadata = metadataMap(event.metadata())) {
    attributes["appMetadata"] = std::move(*metadata);
  } else {
    attributes.erase("appMetadata");
  }
  return attributes;
}

std::optional<std::string> FeedbackManager::searchResultsJSON(const CoreResults& results,
                                                              bool isReproducible) {
  // An empty list gives nullopt, which removes the key instead of sending an empty list.
  if (results.empty()) return std::nullopt;
  Json list = Json::array();
  for (const auto& result : results) {
    Json entry = Json::object();
    if (!result->names().empty()) entry["name"] = result->names().front();
    if (const auto& address = result->descrAddress()) entry["address"] = *address;
    entry["id"] = result->id();
    entry["language"] = result->languages();
    Json types = Json::array();
    for (auto type : result->types())
      types.push_back(typeName(core::resultTypeName(type)));
    entry["result_type"] = std::move(types);
    if (const auto& externalIds = result->externalIDs()) {
      entry["external_ids"] = *externalIds;
    }
    if (const auto& categories = result->categories()) entry["category"] = *categories;
    // A result without a center just lacks "coordinates", but a single non-finite center drops the
    // whole list.
    if (const auto center = result->center()) {
      // JSON has no form for numbers that are not finite.
      if (!std::isfinite(center->latitude) || !std::isfinite(center->longitude)) {
        return std::nullopt;
      }
      entry["coordinates"] = coordinateArray(*center);
    }
    list.push_back(std::move(entry));
  }
  // "multiStepSearch" is the inverse of the event's reproducibility.
  const Json outer = {{"results", std::move(list)}, {"multiStepSearch", !isReproducible}};
  return outer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

RecordSummary FeedbackManager::recordFields(const IndexableRecord& userRecord) {
  std::optional<std::string> address;
  if (const auto& recordAddress = userRecord.address()) {
    address = recordAddress->formattedAddress(Address::full);
  }
  // A record without an address is named "<No address>"; otherwise the full formatted address
  // serves as its name.
  return {userRecord.id(), address.value_or("<No address>"), userRecord.coordinate()};
}

RecordSummary FeedbackManager::recordFields(const SearchSuggestion& suggestion) {
  // Suggestions carry no coordinate, so "resultCoordinates" is left out for them.
  return {suggestion.id(), suggestion.name(), std::nullopt};
}

RecordSummary FeedbackManager::recordFields(const SearchResult& searchResult) {
  return {searchResult.id(), searchResult.name(), searchResult.coordinate()};
}

// The axis that spans more of the world sets the zoom. A whole-world box gives 0, while a
// one-point box uses spans of 0.00001 and gives min(log2 3.6e7, log2 1.8e7), about 24.1.
double FeedbackManager::mapZoom(const lumora::search::LonLatBBox& viewport) {
  const double longitudeSpan = std::abs(viewport.max.x - viewport.min.x);
  const double latitudeSpan = std::abs(viewport.max.y - viewport.min.y);
  return std::log2(std::min(kWorldLongitudes / std::max(longitudeSpan, kNarrowestSpan),
                            kWorldLatitudes / std::max(latitudeSpan, kNarrowestSpan)));
}

}  // namespace LumoraSearch
