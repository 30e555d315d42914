// What every public engine holds: its core engine for one access token and
// API family, the location provider and its core wrapper, the default search
// options, the activity reporter, the shared feedback manager, and the data
// providers registered on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/engines/location_provider.hpp"
#include "api/engines/wrapper_location_provider.hpp"
#include "api/feedback/feedback_manager.hpp"
#include "api/values/core_search_engine_protocol.hpp"
#include "api/values/core_user_activity_reporter_protocol.hpp"
#include "api/values/search_error.hpp"
#include "api/values/search_options.hpp"
#include "api/values/search_response.hpp"
#include "platform/common/expected.hpp"
#include "platform/host/dispatch_queue.hpp"

namespace LumoraSearch {

// Why an engine was not created; the message is also logged.
struct AccessTokenNotFound {
  std::string message;
};

// "No access token was found. Please, provide it in init(accessToken:) or in
// Info.plist at 'LRAAccessToken' key"
std::string missingAccessTokenMessage();

// What a new engine is made of; `resolve` fills the token and core engine.
struct EngineSetup {
  std::optional<std::string> accessToken = std::nullopt;
  std::shared_ptr<LocationProvider> locationProvider = nullptr;
  SearchOptions defaultSearchOptions = SearchOptions();
  bool supportOmni = false;
};

class AbstractSearchEngine {
 public:
  static constexpr int64_t kInternalProvidersBasePriority = 100;

  virtual ~AbstractSearchEngine() = default;
  AbstractSearchEngine(const AbstractSearchEngine&) = delete;
  AbstractSearchEngine& operator=(const AbstractSearchEngine&) = delete;

  bool supportOmni() const { return supportOmni_; }
  const std::shared_ptr<LocationProvider>& locationProvider() const { return locationProvider_; }
  const SearchOptions& defaultSearchOptions() const { return defaultSearchOptions_; }
  void setDefaultSearchOptions(SearchOptions options) {
    defaultSearchOptions_ = std::move(options);
  }
  lumora::search::ApiType engineApi() const { return engineApi_; }
  // Shared by all engines; the most recently created live engine serves it.
  const std::shared_ptr<FeedbackManager>& feedbackManager() const { return feedbackManager_; }
  const std::vector<std::shared_ptr<const IndexableDataProvider>>& dataLayerProviders() const {
    return dataLayerProviders_;
  }

  // A core layer named by the provider, at the priority; the priority must
  // fit in 32 bits. The caller hands the layer to the provider itself.
  lumora::common::Expected<std::shared_ptr<CoreUserRecordsLayerProtocol>, SearchError>
  registerDataProvider(std::shared_ptr<const IndexableDataProvider> dataProvider, int64_t priority);

  // Resolves each suggestion that is itself a result, in order, and posts
  // the list to `completionQueue` by way of the main queue.
  void resolve(const std::vector<std::shared_ptr<SearchResultSuggestion>>& suggestions,
               std::shared_ptr<lumora::host::DispatchQueue> completionQueue,
               std::function<void(std::vector<std::shared_ptr<SearchResult>>)> completion) const;

  // Turns each core result into a suggestion (or nothing), in answer order;
  // full server results are also appended to `results`.
  static std::vector<std::shared_ptr<SearchSuggestion>> makeSuggestions(
      const CoreResults& coreResults, const SearchResponse& response,
      std::vector<std::shared_ptr<SearchResult>>& results);

 protected:
  // The token of the setup, else the stored one; none fails with the
  // logged message.
  static lumora::common::Expected<std::string, AccessTokenNotFound> resolveAccessToken(
      const std::optional<std::string>& accessToken);

  AbstractSearchEngine(const std::string& accessToken, EngineSetup setup, const char* typeName);

  // Options given completed by the defaults, validated for the API family.
  lumora::search::SearchOptions coreOptions(const std::optional<SearchOptions>& options) const;
  void reportActivity(std::string component) const;

  std::shared_ptr<CoreSearchEngineProtocol> engine_;

 private:
  lumora::search::ApiType engineApi_;
  bool supportOmni_;
  std::shared_ptr<LocationProvider> locationProvider_;
  std::shared_ptr<WrapperLocationProvider> locationProviderWrapper_;
  std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter_;
  std::shared_ptr<FeedbackManager> feedbackManager_;
  // What the feedback manager borrows; it holds this weakly, so it has no
  // delegate once the engine is gone.
  std::shared_ptr<FeedbackManagerDelegate> feedbackDelegate_;
  SearchOptions defaultSearchOptions_;
  std::vector<std::shared_ptr<const IndexableDataProvider>> dataLayerProviders_;
};

}  // namespace LumoraSearch
