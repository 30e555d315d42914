// core/online: online search over the four API families: sessions, retrieve, categories and
// request parameters.
//
// The online half of a core engine, an actor on the engine's scheduler: it
// adjusts options per API family, keeps the current search session, and
// answers forward search, retrieve, reverse geocoding and category listing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/core/online/search_requests_registry.hpp"
#include "lumora/core/online/search_session.hpp"
#include "lumora/core/telemetry/search_online_events_sender.hpp"
#include "lumora/core/user_records/user_records_layer_impl.hpp"
#include "lumora/core/user_records/user_records_layers_matcher.hpp"
#include "lumora/model/feedback_properties.hpp"
#include "lumora/model/location_provider.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/platform_client.hpp"
#include "lumora/model/search_response.hpp"

namespace lumora::search {

class SearchOnline {
 public:
  SearchOnline(EngineOptions options, std::shared_ptr<PlatformClient> platformClient,
               std::shared_ptr<LocationProvider> locationProvider);

  void search(uint64_t requestId, std::string query, std::vector<std::string> categories,
              SearchOptions options, SearchCallback callback);
  void retrieve(uint64_t requestId, RequestOptions request, SearchResult result,
                SearchCallback callback);
  void retrieveBucket(uint64_t requestId, RequestOptions request, std::vector<SearchResult> results,
                      SearchCallback callback);
  void reverseGeocoding(uint64_t requestId, ReverseGeoOptions options, SearchCallback callback);
  void listCategories(uint64_t requestId, const CategoryOptions& options,
                      CategoriesCallback callback);
  // True when the id was live.
  bool cancel(uint64_t requestId);
  void onSelected(const RequestOptions& request, const SearchResult& result);
  void addUserLayer(const std::shared_ptr<UserRecordsLayerImpl>& layer);
  void removeUserLayer(const std::shared_ptr<UserRecordsLayerImpl>& layer);

  std::string makeFeedbackEvent(const RequestOptions& request,
                                const std::optional<SearchResult>& result) const;
  void makeFeedbackEventAsync(const RequestOptions& request,
                              const std::optional<SearchResult>& result,
                              const FeedbackEventCallback& callback) const;
  void sendFeedback(FeedbackProperties properties, const SearchResponse& response,
                    const std::optional<SearchResult>& result) const;

  // Fills proximity and origin as for an online search, then hands the
  // request to `handler` at once.
  void resolveLocationParameters(RequestOptions request,
                                 const std::function<void(RequestOptions)>& handler);

  void patchRequestOptions(const std::string& query, std::vector<std::string>& categories,
                           SearchOptions& options) const;
  void updateLocationParams(RequestOptions& request);
  bool equalWithLast(const SearchOptions& options) const;
  void startSession(std::vector<std::string> categories, const RequestOptions& request);
  void ensureSession(const RequestOptions& request);

  // The options with the completed service prefix in `baseUrl`.
  const EngineOptions& engineOptions() const { return options_; }

  static std::vector<uint32_t> getHighlights(const std::string& name, const std::string& query);
  static std::string formatAddress(const SearchAddress& address);
  static std::shared_ptr<UserRecordsLayerImpl> createUserLayer(std::string name, int32_t priority);

 private:
  // Why no request goes to the configured base URL; set once, before
  // `options_` takes the options over.
  const std::optional<Error> baseUrlRefusal_;
  EngineOptions options_;
  std::shared_ptr<PlatformClient> platformClient_;
  std::shared_ptr<LocationProvider> locationProvider_;
  std::shared_ptr<UserRecordsLayersMatcher> matcher_;
  SearchOnlineEventsSender eventsSender_;
  std::shared_ptr<SearchRequestsRegistry> registry_;
  std::shared_ptr<SearchSession> session_;
  SearchOptions lastOptions_;
};

}  // namespace lumora::search
