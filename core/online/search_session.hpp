// One online search session: the forward searches a user makes while typing
// one query, sharing one session identifier. It owns the URL assembly, the
// sending and the answer parsing that every online request of the core uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/core/online/request_builder.hpp"
#include "lumora/core/online/search_requests_registry.hpp"
#include "lumora/core/results/prepared_user_records.hpp"
#include "lumora/core/results/results_set.hpp"
#include "lumora/core/user_records/user_records_layers_matcher.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/platform_client.hpp"
#include "lumora/model/search_response.hpp"

namespace lumora::search {

class SearchSession {
 public:
  using ResultsHandler = std::function<void(Expected<ResultsSet>)>;
  using HttpHandler = std::function<void(Expected<std::string>)>;
  using InternalIds = std::unordered_map<std::string, uint32_t>;
  using BucketCallback = std::function<void(SearchResponse, InternalIds)>;

  // With `requestsRefused` every request answers that error instead of
  // going out.
  SearchSession(const EngineOptions& options, std::optional<Error> requestsRefused,
                std::optional<std::string> sessionId, std::vector<std::string> categories,
                uint32_t debounce, RequestBuilder builder,
                std::shared_ptr<SearchRequestsRegistry> registry,
                std::shared_ptr<PlatformClient> platformClient,
                std::shared_ptr<UserRecordsLayersMatcher> matcher);

  static std::string generateSessionId();

  const std::string& getSessionId() const { return sessionId_; }
  const std::string& getLastQuery() const { return lastQuery_; }
  // Whether the queries are prefix-related and the categories the same.
  bool canContinue(const std::string& query, const std::vector<std::string>& categories) const;

  // One forward search; the callback receives exactly one response. Results
  // beyond `limit` are left out.
  void search(std::weak_ptr<SearchSession> self, uint64_t requestId, std::string query,
              RequestOptions request, std::optional<uint32_t> limit, SearchCallback callback);
  // The follow-up request of one suggestion.
  void retrieve(std::weak_ptr<SearchSession> self, uint64_t requestId, RequestOptions request,
                SuggestAction action, SearchCallback callback);
  // The follow-up requests of several suggestions in one request.
  void retrieveBucket(std::weak_ptr<SearchSession> self, uint64_t requestId, RequestOptions request,
                      const std::vector<SuggestAction>& actions, BucketCallback callback);
  void reverseGeocoding(uint64_t requestId, ReverseGeoOptions options, SearchCallback callback);

  std::string buildRequest(const std::string& query, const RequestOptions& request,
                           UrlType type) const;
  std::string formatUrl(const std::string& text, UrlType type) const;
  std::string formatUrlParameters(const std::string& path, bool withSessionToken,
                                  bool afterParameters) const;

 private:
  void doSearch(std::weak_ptr<SearchSession> self, uint64_t requestId, std::string query,
                RequestOptions request, std::optional<uint32_t> limit, SearchCallback callback);
  // The user records that the request finds, made into the results of its
  // answer; none when the query is not text.
  std::optional<PreparedUserRecords> prepareUserRecords(const std::string& query,
                                                        const RequestOptions& request,
                                                        std::optional<uint32_t> limit) const;
  void searchApi(uint64_t requestId, const std::string& query, const RequestOptions& request,
                 ResultsHandler handler);
  // Sends the categories' requests; returns the HTTP request id of the last.
  uint64_t searchCategories(const std::string& query, const RequestOptions& request,
                            ResultsHandler handler);
  uint64_t sendForwardRequest(const std::string& query, const RequestOptions& request,
                              ResultsHandler handler);
  uint64_t sendRequest(const std::string& url, std::optional<std::vector<uint8_t>> body,
                       HttpHandler handler);

  ApiType apiType_;
  std::string baseUrl_;
  std::optional<Error> requestsRefused_;
  std::string accessToken_;
  std::vector<std::string> categories_;
  uint32_t debounce_;
  std::string sessionId_;
  RequestBuilder builder_;
  std::shared_ptr<SearchRequestsRegistry> registry_;
  std::shared_ptr<PlatformClient> platformClient_;
  std::shared_ptr<UserRecordsLayersMatcher> matcher_;
  std::string lastQuery_;
  std::shared_ptr<std::atomic<uint64_t>> currentRequestId_ =
      std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace lumora::search
