// The delegate-driven public engine: the application types queries, hears
// suggestion lists through its delegate, selects suggestions and resolves
// them into results, online or over the regions of its offline manager's
// tile store. State lives on the main queue; every core answer reaches it
// there, and a call made on another thread is moved there too. Of the
// searches, query writes and retrievals that feed the suggestion list, only
// the latest is answered, whatever query text its answer carries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/engines/abstract_search_engine.hpp"
#include "lumora/api/values/core_backed_suggestion.hpp"
#include "lumora/api/values/reverse_geocoding_options.hpp"
#include "lumora/api/values/search_response_info.hpp"

namespace LumoraSearch {

class SearchEngine;

class SearchEngineDelegate {
 public:
  virtual ~SearchEngineDelegate() = default;
  virtual void suggestionsUpdated(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions,
                                  SearchEngine& searchEngine) = 0;
  virtual void offlineResultsUpdated(const std::vector<std::shared_ptr<SearchResult>>&,
                                     const std::vector<std::shared_ptr<SearchSuggestion>>&,
                                     SearchEngine&) {}
  virtual void resultResolved(const std::shared_ptr<SearchResult>& result,
                              SearchEngine& searchEngine) = 0;
  virtual void resultsResolved(const std::vector<std::shared_ptr<SearchResult>>&, SearchEngine&) {}
  virtual void searchErrorHappened(const SearchError& searchError, SearchEngine& searchEngine) = 0;
};

class SearchEngine final : public AbstractSearchEngine,
                           public IndexableDataResolver,
                           public std::enable_shared_from_this<SearchEngine> {
 public:
  // Which core path forward search and reverse geocoding take.
  enum class OfflineMode { enabled, disabled };

  using ReverseCompletion = std::function<void(
      lumora::common::Expected<std::vector<std::shared_ptr<SearchResult>>, SearchError>)>;

  // Fails, with the message logged, when no token is given or stored.
  static lumora::common::Expected<std::shared_ptr<SearchEngine>, AccessTokenNotFound> create(
      EngineSetup setup = {});

  std::shared_ptr<SearchEngineDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchEngineDelegate> delegate);
  const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions() const { return suggestions_; }
  const std::optional<SearchResponseInfo>& responseInfo() const { return responseInfo_; }
  const std::string& query() const { return queryValue_; }
  OfflineMode offlineMode() const { return offlineMode_; }
  // Starts a search with the default options; no delegate needed.
  void setQuery(std::string query);

  // `disabled` applies at once and completes before returning. `enabled`
  // hands the offline manager's tile store to the core and applies once the
  // core has taken in its regions, unless a later switch came first; the
  // completion then runs on the main queue, even when the engine is gone.
  void setOfflineMode(OfflineMode mode, std::function<void()> completion = {});

  // Without a delegate nothing starts and a warning is logged.
  void search(std::string query, std::optional<SearchOptions> options = std::nullopt);
  void select(const std::shared_ptr<SearchSuggestion>& suggestion);
  void select(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions);
  void reverseGeocoding(const ReverseGeocodingOptions& options, ReverseCompletion completion);

  // The linked providers, then the engine itself for the service's own
  // results.
  std::vector<std::shared_ptr<IndexableDataResolver>> dataResolvers() override;

  // As the resolver of the service's own results: "LumoraServerAPIDataProvider".
  std::string providerIdentifier() const override { return kServerDataProvider; }
  void resolve(const std::shared_ptr<SearchResultSuggestion>& suggestion,
               ResolveCompletion completion) override;

 private:
  SearchEngine(const std::string& accessToken, EngineSetup setup)
      : AbstractSearchEngine(accessToken, std::move(setup), "LumoraSearch.SearchEngine") {}

  std::weak_ptr<AbstractSearchEngine> weakEngine() override { return weak_from_this(); }

  void startSearch(const std::optional<SearchOptions>& options);
  // `request` is the number its search or retrieval took; an answer to any
  // but the latest is dropped without a word, and the latest one is never
  // dropped.
  std::optional<SearchResponse> acceptResponse(
      const std::shared_ptr<const CoreSearchResponseProtocol>& response, uint64_t request);
  void processResponse(const std::shared_ptr<const CoreSearchResponseProtocol>& response,
                       std::shared_ptr<const SearchSuggestion> suggestion, uint64_t request);
  void processBatchResponse(const std::shared_ptr<const CoreSearchResponseProtocol>& response);
  std::shared_ptr<SearchResult> firstResult(
      const std::shared_ptr<const CoreSearchResponseProtocol>& response);
  void retrieve(const std::shared_ptr<SearchSuggestion>& suggestion);
  void resolveResult(const std::shared_ptr<SearchResultSuggestion>& suggestion);
  void notifyResolution(Resolution value);
  void notifyError(const SearchError& error);

  std::weak_ptr<SearchEngineDelegate> delegate_;
  std::vector<std::shared_ptr<SearchSuggestion>> suggestions_;
  std::optional<SearchResponseInfo> responseInfo_;
  std::string queryValue_;
  OfflineMode offlineMode_ = OfflineMode::disabled;
  uint64_t offlineModeSwitches_ = 0;
  // Numbers the searches and retrievals whose answers feed the suggestions.
  uint64_t latestRequest_ = 0;
};

}  // namespace LumoraSearch
