// What every public engine holds: its core engine for one access token and
// API family, the location provider and its core wrapper, the default search
// options, the activity reporter, the shared feedback manager, and the data
// providers linked to core user-record layers of its own: the shared history
// and favorites providers from creation on, then each registered one. It
// finds the resolver of a data layer and resolves suggestions one by one or
// in a batch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "lumora/api/engines/location_provider.hpp"
#include "lumora/api/engines/search_offline_manager.hpp"
#include "lumora/api/engines/wrapper_location_provider.hpp"
#include "lumora/api/feedback/feedback_manager.hpp"
#include "lumora/api/values/core_search_engine_protocol.hpp"
#include "lumora/api/values/core_user_activity_reporter_protocol.hpp"
#include "lumora/api/values/indexable_data_provider.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/api/values/search_options.hpp"
#include "lumora/api/values/search_response.hpp"
#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_queue.hpp"

namespace LumoraSearch {

class ServiceProvider;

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
  // Where the record providers, the stored token and core engines come
  // from; none means `ServiceProvider::shared()`.
  std::shared_ptr<ServiceProvider> serviceProvider = nullptr;
};

class AbstractSearchEngine {
 public:
  static constexpr int64_t kInternalProvidersBasePriority = 100;

  virtual ~AbstractSearchEngine() = default;
  AbstractSearchEngine(const AbstractSearchEngine&) = delete;
  AbstractSearchEngine& operator=(const AbstractSearchEngine&) = delete;

  bool supportOmni() const { return supportOmni_; }
  const std::shared_ptr<LocationProvider>& locationProvider() const { return locationProvider_; }
  // Starts with the library's default tile store, configured with the
  // engine's token; the core gets a store only through it or the offline
  // mode switch.
  const std::shared_ptr<SearchOfflineManager>& offlineManager() const { return offlineManager_; }
  const SearchOptions& defaultSearchOptions() const { return defaultSearchOptions_; }
  void setDefaultSearchOptions(SearchOptions options);
  lumora::search::ApiType engineApi() const { return engineApi_; }
  // Shared by all engines; the most recently created live engine serves it.
  const std::shared_ptr<FeedbackManager>& feedbackManager() const { return feedbackManager_; }
  // History, favorites, then each registered provider, in that order; a
  // copy, as a registration on another thread may add to the list.
  std::vector<std::shared_ptr<IndexableDataProvider>> dataLayerProviders() const;
  // Who may resolve a suggestion, asked in order: the linked providers.
  virtual std::vector<std::shared_ptr<IndexableDataResolver>> dataResolvers();

  // A core layer named by the provider's identifier, at the priority, and
  // the interactor over it. The provider is not told: the caller hands it
  // the interactor. A priority outside 32 bits changes nothing and fails
  // with "priority out of range". Runs on the caller's thread, whichever it
  // is, and never waits for the main queue.
  lumora::common::Expected<std::shared_ptr<RecordsProviderInteractor>, SearchError>
  registerDataProvider(std::shared_ptr<IndexableDataProvider> dataProvider, int64_t priority);

  // Each suggestion by the first resolver of its data layer, else itself
  // when it is a result, else left out; the results keep the suggestions'
  // order and reach `completionQueue` by way of the main queue once every
  // resolver has answered.
  void resolve(const std::vector<std::shared_ptr<SearchResultSuggestion>>& suggestions,
               std::shared_ptr<lumora::host::DispatchQueue> completionQueue,
               std::function<void(std::vector<std::shared_ptr<SearchResult>>)> completion);

  // Turns each core result into a suggestion (or nothing), in answer order;
  // full server results are also appended to `results`.
  static std::vector<std::shared_ptr<SearchSuggestion>> makeSuggestions(
      const CoreResults& coreResults, const SearchResponse& response,
      std::vector<std::shared_ptr<SearchResult>>& results);

  // The token given, else the stored one; none fails with the logged
  // message. The task facades find theirs the same way.
  static lumora::common::Expected<std::string, AccessTokenNotFound> resolveAccessToken(
      const EngineSetup& setup);

 protected:
  using Resolution = lumora::common::Expected<std::shared_ptr<SearchResult>, SearchError>;

  AbstractSearchEngine(const std::string& accessToken, EngineSetup setup, const char* typeName);

  // The engine as its owners hold it, for calls moved to the main queue.
  virtual std::weak_ptr<AbstractSearchEngine> weakEngine() = 0;

  // Engine state lives on the main queue without locks. A call made on
  // another thread is moved there instead of racing with the answers:
  // queued with copies of its arguments behind what waits there, keeping
  // the engine until it ran; true tells the caller to return at once.
  template <typename Engine, typename... Params, typename... Args>
  bool movedToMainQueue(void (Engine::*method)(Params...), const char* callName, Args&&... args) {
    if (callerOnMainQueue()) return false;
    postToMainQueue(callName, [self = std::static_pointer_cast<Engine>(weakEngine().lock()), method,
                               ... kept = std::decay_t<Args>(std::forward<Args>(args))]() mutable {
      ((*self).*method)(std::move(kept)...);
    });
    return true;
  }
  static bool callerOnMainQueue();

  // The first resolver whose identifier is the suggestion's data layer.
  std::shared_ptr<IndexableDataResolver> resolverFor(const SearchResultSuggestion& suggestion);

  // On the main queue: the result, or resultResolutionFailed (logged).
  static void finishResolution(std::shared_ptr<SearchResult> result,
                               std::shared_ptr<SearchResultSuggestion> suggestion,
                               const std::string& resolverIdentifier,
                               std::function<void(Resolution)> completion);

  // Options given completed by the defaults, validated for the API family.
  lumora::search::SearchOptions coreOptions(const std::optional<SearchOptions>& options) const;
  void reportActivity(std::string component) const;

  std::shared_ptr<CoreSearchEngineProtocol> engine_;

 private:
  // A new core layer for the provider, added to the core engine; the
  // provider joins the list.
  std::shared_ptr<RecordsProviderInteractor> linkProvider(
      std::shared_ptr<IndexableDataProvider> dataProvider, int32_t priority);
  // Queues `call` on the main queue; the first one of an engine is logged.
  void postToMainQueue(const char* callName, std::function<void()> call);

  lumora::search::ApiType engineApi_;
  bool supportOmni_;
  std::shared_ptr<LocationProvider> locationProvider_;
  std::shared_ptr<WrapperLocationProvider> locationProviderWrapper_;
  std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter_;
  std::shared_ptr<SearchOfflineManager> offlineManager_;
  std::shared_ptr<FeedbackManager> feedbackManager_;
  // What the feedback manager borrows; it holds this weakly, so it has no
  // delegate once the engine is gone.
  std::shared_ptr<FeedbackManagerDelegate> feedbackDelegate_;
  SearchOptions defaultSearchOptions_;
  // Registration may come from any thread while the main queue resolves.
  mutable lumora::common::Mutex providersMutex_;
  std::vector<std::shared_ptr<IndexableDataProvider>> dataLayerProviders_
      LUMORA_GUARDED_BY(providersMutex_);
  std::atomic<bool> movedCallLogged_ = false;
};

}  // namespace LumoraSearch
