// Turns what happens in online search sessions into telemetry events
// ("search.start", "search.query_change", "search.select") and builds the
// fields that every online event and the feedback template share.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "lumora/model/location_provider.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/platform_client.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search {

class SearchOnlineEventsSender {
 public:
  // `baseUrl` already ends with the API family's path; `userAgent` is empty
  // when the engine has none. The location provider may be empty.
  SearchOnlineEventsSender(std::string baseUrl, std::string userAgent,
                           std::shared_ptr<PlatformClient> platformClient,
                           std::shared_ptr<LocationProvider> locationProvider);

  // The common fields. The session identifier is the request's when it has
  // one, else `sessionId`, else a new one.
  nlohmann::json createEvent(const std::string& name, const std::optional<std::string>& sessionId,
                             const RequestOptions& request) const;
  // The "search.feedback" template of a request, and of a request and its
  // chosen result.
  nlohmann::json createFeedbackEvent(const RequestOptions& request) const;
  nlohmann::json createFeedbackEvent(const RequestOptions& request,
                                     const SearchResult& result) const;

  void onStart(const std::optional<std::string>& sessionId, const RequestOptions& request) const;
  // Sends nothing when the old query is empty or equals the new one.
  void onQueryChanged(const std::optional<std::string>& sessionId, const RequestOptions& request,
                      const std::string& newQuery, const std::string& oldQuery) const;
  // Sends nothing for a result that did not come from the server.
  void onSelected(const std::optional<std::string>& sessionId, const RequestOptions& request,
                  const SearchResult& result) const;

  const std::shared_ptr<PlatformClient>& platformClient() const { return platformClient_; }
  // Where the location provider says the device is; nothing without a
  // provider, or when it throws: events are still sent, without a location.
  std::optional<Point> currentLocation() const;

 private:
  std::optional<LonLatBBox> currentViewport() const;

  std::string baseUrl_;
  std::string userAgent_;
  std::shared_ptr<PlatformClient> platformClient_;
  std::shared_ptr<LocationProvider> locationProvider_;
};

}  // namespace lumora::search
