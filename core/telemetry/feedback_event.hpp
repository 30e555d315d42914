// Feedback about a search: the "search.feedback" template that describes a
// request and its chosen result, and the finished event that adds what the
// user said, the response and the application's metadata.
#pragma once

#include <optional>
#include <string>

#include "lumora/core/telemetry/search_online_events_sender.hpp"
#include "lumora/model/feedback_properties.hpp"
#include "lumora/model/search_response.hpp"

namespace lumora::search {

// The application's name and version; empty when unknown.
struct FeedbackAppInfo {
  std::string name;
  std::string version;
};

// The template text: with the result's fields, or with placeholders
// without a result.
std::string makeFeedbackTemplate(const SearchOnlineEventsSender& sender,
                                 const RequestOptions& request,
                                 const std::optional<SearchResult>& result);

// The finished event built on `templateText`; nothing when the template is
// not a JSON object. `location` is where the user reported from, if known.
std::optional<std::string> makeFinishedFeedbackEvent(const std::string& templateText,
                                                     const FeedbackProperties& properties,
                                                     const SearchResponse& response,
                                                     const std::optional<Point>& location,
                                                     const FeedbackAppInfo& app);

// Builds the finished event for the response and posts it at once through
// the sender's platform client. Engines without a user agent must not call
// this: they send no telemetry.
void sendFeedbackEvent(const SearchOnlineEventsSender& sender, const FeedbackProperties& properties,
                       const SearchResponse& response, const std::optional<SearchResult>& result);

}  // namespace lumora::search
