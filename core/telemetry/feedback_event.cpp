/*
 * Builds the "search.feedback" event in two passes. The sender's template for the request and its
 * chosen result is rendered as text, then parsed back into a map and completed with the user's
 * report, the response's results or error, and the application's metadata. sendFeedbackEvent
 * chains these steps and posts the result at once. makeFinishedFeedbackEvent can also complete a
 * template that was made earlier.
 */
#include "lumora/core/telemetry/feedback_event.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "lumora/model/event_text.hpp"
#include "lumora/model/text_forms.hpp"
#include "lumora/platform/common/system_information.hpp"
#include "lumora/platform/common/util.hpp"
#include "lumora/platform/common/value_converter.hpp"

namespace lumora::search {
namespace {

constexpr const char* kNotAvailable = "<Not available>";

// Read once: the application's identity does not change while it runs.
const FeedbackAppInfo& systemAppInfo() {
  // The lambda runs on the first call only, and the language makes that first initialisation
  // thread-safe. When system information is unavailable both fields stay empty, so appMetadata
  // leaves them out.
  static const FeedbackAppInfo info = [] {
    const auto system = common::SystemInformationProvider::getSystemInformation();
    return system ? FeedbackAppInfo{system->applicationName, system->applicationVersion}
                  : FeedbackAppInfo{};
  }();
  return info;
}

feature::list texts(const std::vector<std::string>& values) {
  return {values.begin(), values.end()};
}

// Only the first name is reported, and for external IDs only the source names, not the IDs
// themselves. The coordinates are the center's [x, y].
feature::value resultValue(const SearchResult& result) {
  feature::map entry;
  entry["id"] = result.id;
  if (!result.names.empty()) entry["name"] = result.names.front();
  if (result.descrAddress) entry["address"] = *result.descrAddress;
  entry["language"] = texts(result.languages);
  feature::list types;
  for (auto type : result.types)
    types.emplace_back(ResultTypeToString(type));
  entry["result_type"] = std::move(types);
  if (result.externalIDs) {
    feature::list sources;
    for (const auto& [source, id] : *result.externalIDs)
      sources.emplace_back(source);
    entry["external_ids"] = std::move(sources);
  }
  if (result.categories) entry["category"] = texts(*result.categories);
  if (result.center) entry["coordinates"] = feature::list{result.center->x, result.center->y};
  return entry;
}

// Each error alternative becomes an object with "errorType" and "message", and an HTTP error also
// carries its code. Any alternative other than the first three is reported as "RequestCancelled",
// with its reason as the message.
feature::value errorValue(const Error& error) {
  return std::visit(
      [](const auto& alternative) -> feature::value {
        using E = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<E, ConnectionError>) {
          return feature::map{{"errorType", "ConnectionError"}, {"message", alternative.message}};
        } else if constexpr (std::is_same_v<E, HttpError>) {
          return feature::map{{"errorType", "HttpError"},
                              {"httpCode", static_cast<int64_t>(alternative.httpCode)},
                              {"message", alternative.message}};
        } else if constexpr (std::is_same_v<E, InternalError>) {
          return feature::map{{"errorType", "InternalError"}, {"message", alternative.message}};
        } else {
          return feature::map{{"errorType", "RequestCancelled"}, {"message", alternative.reason}};
        }
      },
      error);
}

// A failed response yields the error object in place of a list, so the field holds either an array
// of results or a single object.
feature::value searchResultsValue(const SearchResponse& response) {
  if (!response.results) return errorValue(response.results.error());
  feature::list results;
  for (const auto& result : *response.results)
    results.push_back(resultValue(result));
  return results;
}

// Only present values are added. With no name, version, user or session the map is empty, and the
// caller then omits "appMetadata" altogether.
feature::map appMetadata(const FeedbackAppInfo& app, const FeedbackProperties& properties) {
  feature::map metadata;
  if (!app.name.empty()) metadata["name"] = app.name;
  if (!app.version.empty()) metadata["version"] = app.version;
  if (properties.appUserId) metadata["userId"] = *properties.appUserId;
  if (properties.appSessionId) metadata["sessionId"] = *properties.appSessionId;
  return metadata;
}

}  // namespace

std::string makeFeedbackTemplate(const SearchOnlineEventsSender& sender,
                                 const RequestOptions& request,
                                 const std::optional<SearchResult>& result) {
  if (result) return toEventText(sender.createFeedbackEvent(request, *result));
  auto event = sender.createFeedbackEvent(request);
  // Without a result the selection fields still appear, holding -1 and the placeholder text, so
  // every template has the same keys.
  event["resultIndex"] = -1;
  event["resultId"] = kNotAvailable;
  event["selectedItemName"] = kNotAvailable;
  return toEventText(event);
}

std::optional<std::string> makeFinishedFeedbackEvent(const std::string& templateText,
                                                     const FeedbackProperties& properties,
                                                     const SearchResponse& response,
                                                     const std::optional<Point>& location,
                                                     const FeedbackAppInfo& app) {
  // The template arrives as text, so it is parsed back. A parse failure or a non-object yields
  // nothing, and sendFeedbackEvent then posts nothing.
  auto parsed = common::ValueConverter::fromJson(templateText);
  if (!parsed || !parsed->is<feature::map>()) return std::nullopt;
  auto& event = parsed->get<feature::map>();

  // Replaces the schema that the sender's template set.
  event["schema"] = "search.feedback-2.3";
  // A caller-supplied identifier is kept. Otherwise each call makes a fresh one, so two calls for
  // one report give two different identifiers.
  event["feedbackId"] =
      properties.feedbackId ? *properties.feedbackId : common::util::generateUUID();
  event["feedbackReason"] = properties.feedbackReason;
  if (properties.feedbackText) event["feedbackText"] = *properties.feedbackText;
  // Base64 takes a 32-bit size; a larger screenshot cannot be sent.
  if (const auto& screenshot = properties.screenshot;
      screenshot && screenshot->size() <= std::numeric_limits<uint32_t>::max()) {
    event["screenshot"] =
        base64Encode(screenshot->data(), static_cast<uint32_t>(screenshot->size()));
  }
  // A known location replaces the lng/lat the template took from the provider. Without one, the
  // template's values, if any, stay.
  if (location) {
    event["lng"] = location->x;
    event["lat"] = location->y;
  }
  event["responseUuid"] = response.responseUUID;
  // Stored as JSON text inside the event, not as a nested value.
  event["searchResultsJson"] = common::ValueConverter::toJson(searchResultsValue(response));
  if (auto metadata = appMetadata(app, properties); !metadata.empty()) {
    event["appMetadata"] = std::move(metadata);
  }
  event["isTest"] = properties.isTest;
  return common::ValueConverter::toJson(*parsed);
}

void sendFeedbackEvent(const SearchOnlineEventsSender& sender, const FeedbackProperties& properties,
                       const SearchResponse& response, const std::optional<SearchResult>& result) {
  // The template asks the location provider too; the report location is
  // asked after it, so it is the latest answer.
  const std::string templateText = makeFeedbackTemplate(sender, response.request, result);
  auto location = properties.reportLocation;
  if (!location) location = sender.currentLocation();
  const auto event =
      makeFinishedFeedbackEvent(templateText, properties, response, location, systemAppInfo());
  if (event) sender.platformClient()->postEvent(*event);
}

}  // namespace lumora::search
