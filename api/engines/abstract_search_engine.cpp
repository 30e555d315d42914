/*
 * Builds the parts every public engine shares and carries the calls they have in common. The
 * constructor takes the token chosen by resolveAccessToken and creates the core engine through the
 * service provider. It then links the shared history and favorites providers as core user layers.
 * registerDataProvider links more later, from any thread, under providersMutex_. Answers arrive on
 * the main queue, where resolve matches each suggestion to a linked provider by data-layer
 * identifier and gathers results in input order for the caller's queue; calls made on other
 * threads are re-queued there by movedToMainQueue through postToMainQueue.
 */
#include "lumora/api/engines/abstract_search_engine.hpp"

#include <limits>

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/logging/logger.hpp"
#include "lumora/api/records/records_provider_interactor_native_core.hpp"
#include "lumora/platform/host/dispatch_group.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch {

namespace {

// Label used only in the init log line, picked by the enum's integer value; any value outside the
// four cases logs as "unknown".
std::string apiName(lumora::search::ApiType apiType) {
  switch (static_cast<int>(apiType)) {
    case 0:
      return "geocoding";
    case 1:
      return "Omni";
    case 2:
      return "autofill";
    case 3:
      return "lookout";
    default:
      return "unknown";
  }
}

// The setup's own service provider wins; without one, every lookup made for this engine goes to
// the same process-wide shared instance.
ServiceProvider& holderOf(const EngineSetup& setup) {
  return setup.serviceProvider ? *setup.serviceProvider : ServiceProvider::shared();
}

// What an engine lends the feedback manager: its core engine and location
// wrapper.
class EngineFeedbackDelegate final : public FeedbackManagerDelegate {
 public:
  EngineFeedbackDelegate(std::shared_ptr<CoreSearchEngineProtocol> engine,
                         std::shared_ptr<WrapperLocationProvider> wrapper)
      : engine_(std::move(engine)), wrapper_(std::move(wrapper)) {}
  std::shared_ptr<lumora::search::LocationProvider> locationProviderWrapper() const override {
    return wrapper_;
  }
  std::shared_ptr<CoreSearchEngineProtocol> engine() const override { return engine_; }

 private:
  std::shared_ptr<CoreSearchEngineProtocol> engine_;
  std::shared_ptr<WrapperLocationProvider> wrapper_;
};

}  // namespace

std::string missingAccessTokenMessage() {
  return std::string(
             "No access token was found. Please, provide it in init(accessToken:) or in "
             "Info.plist at '") +
         kAccessTokenKey + "' key";
}

// The explicit setup token is tried first, then the provider's stored token. Only when both are
// absent is the message logged and returned as the error.
lumora::common::Expected<std::string, AccessTokenNotFound> AbstractSearchEngine::resolveAccessToken(
    const EngineSetup& setup) {
  if (setup.accessToken) return *setup.accessToken;
  if (auto stored = holderOf(setup).getStoredAccessToken()) return *stored;
  Logger::questra().error(missingAccessTokenMessage());
  return lumora::common::makeUnexpected(AccessTokenNotFound{missingAccessTokenMessage()});
}

// Order matters: the location wrapper must exist before createEngine and the feedback delegate
// receive it. engine_ must be set before the offline manager, the delegate and linkProvider use
// it. A null location provider leaves the wrapper null, and that null is what the core engine and
// the delegate get.
AbstractSearchEngine::AbstractSearchEngine(const std::string& accessToken, EngineSetup setup,
                                           const char* typeName)
    : engineApi_(setup.supportOmni ? lumora::search::ApiType::Omni
                                   : lumora::search::ApiType::Geocoding),
      supportOmni_(setup.supportOmni),
      locationProvider_(std::move(setup.locationProvider)),
      defaultSearchOptions_(std::move(setup.defaultSearchOptions)) {
  if (locationProvider_)
    locationProviderWrapper_ = std::make_shared<WrapperLocationProvider>(locationProvider_);
  ServiceProvider& holder = holderOf(setup);
  feedbackManager_ = holder.feedbackManager();
  userActivityReporter_ = userActivityReporter({accessToken, defaultUserAgent(), std::nullopt});
  engine_ = holder.createEngine(engineApi_, accessToken, locationProviderWrapper_);
  offlineManager_ = std::make_shared<SearchOfflineManager>(
      engine_, std::make_shared<SearchTileStore>(accessToken));
  feedbackDelegate_ = std::make_shared<EngineFeedbackDelegate>(engine_, locationProviderWrapper_);
  // The feedback manager is shared, so this replaces the delegate any earlier engine installed;
  // feedbackDelegate_ keeps this one alive for as long as the engine lives.
  feedbackManager_->setDelegate(feedbackDelegate_);
  Logger::questra().info(std::string("Init ") + typeName + " for API v." + apiName(engineApi_));

  // History below favorites: a place in both shows as the favorite.
  const std::shared_ptr<IndexableDataProvider> builtIn[] = {holder.localHistoryProvider(),
                                                            holder.localFavoritesProvider()};
  // History gets priority 100 and favorites 101 (kInternalProvidersBasePriority plus the index).
  // Each provider then receives the interactor over its own new layer.
  for (int32_t i = 0; i < 2; ++i) {
    auto interactor =
        linkProvider(builtIn[i], static_cast<int32_t>(kInternalProvidersBasePriority) + i);
    builtIn[i]->registerProviderInteractor(std::move(interactor));
  }
}

// Creates the layer, adds it to the core engine, then records the provider; only the list append
// runs under the mutex, so the core call is made unlocked. The provider's identifier names both
// the layer and the interactor, and resolverFor later matches suggestions by it.
std::shared_ptr<RecordsProviderInteractor> AbstractSearchEngine::linkProvider(
    std::shared_ptr<IndexableDataProvider> dataProvider, int32_t priority) {
  auto name = dataProvider->providerIdentifier();
  auto layer = createUserLayer(name, priority);
  engine_->addUserLayer(layer);
  {
    lumora::common::MutexLock lock(providersMutex_);
    dataLayerProviders_.push_back(std::move(dataProvider));
  }
  return std::make_shared<RecordsProviderInteractorNativeCore>(std::move(name), std::move(layer));
}

lumora::common::Expected<std::shared_ptr<RecordsProviderInteractor>, SearchError>
AbstractSearchEngine::registerDataProvider(std::shared_ptr<IndexableDataProvider> dataProvider,
                                           int64_t priority) {
  // The core takes 32-bit priorities. For example, 2147483648 fails here with error code 0 before
  // any layer is created, and the provider comes back inside the error.
  if (priority < std::numeric_limits<int32_t>::min() ||
      priority > std::numeric_limits<int32_t>::max()) {
    lumora::host::PlatformError reason{
        SearchError::errorDomain(),
        0,
        {{lumora::host::PlatformError::kLocalizedDescriptionKey, "priority out of range"}}};
    return lumora::common::makeUnexpected(
        SearchError(SearchError::FailedToRegisterDataProvider{reason, std::move(dataProvider)}));
  }
  return linkProvider(std::move(dataProvider), static_cast<int32_t>(priority));
}

void AbstractSearchEngine::setDefaultSearchOptions(SearchOptions options) {
  // Off the main queue this only queues the assignment and returns, so a read made right after may
  // still see the old defaults.
  if (movedToMainQueue(&AbstractSearchEngine::setDefaultSearchOptions, "setDefaultSearchOptions",
                       std::move(options)))
    return;
  defaultSearchOptions_ = std::move(options);
}

bool AbstractSearchEngine::callerOnMainQueue() {
  return lumora::host::MainQueue::get()->ownsCallingThread();
}

void AbstractSearchEngine::postToMainQueue(const char* callName, std::function<void()> call) {
  // exchange makes the warning fire once per engine even when several threads race here; later
  // moved calls are queued silently.
  if (!movedCallLogged_.exchange(true)) {
    Logger::questra().warning(std::string(callName) +
                              " called off the main queue: moved onto it, as every such call; it "
                              "runs and answers only while the main queue is drained, so the "
                              "thread that drains it must not block waiting for the answer");
  }
  lumora::host::MainQueue::get()->async(std::move(call));
}

std::vector<std::shared_ptr<IndexableDataProvider>> AbstractSearchEngine::dataLayerProviders()
    const {
  lumora::common::MutexLock lock(providersMutex_);
  return dataLayerProviders_;
}

// Each linked provider, upcast to its resolver side, copied under the lock in registration order.
std::vector<std::shared_ptr<IndexableDataResolver>> AbstractSearchEngine::dataResolvers() {
  lumora::common::MutexLock lock(providersMutex_);
  return {dataLayerProviders_.begin(), dataLayerProviders_.end()};
}

std::shared_ptr<IndexableDataResolver> AbstractSearchEngine::resolverFor(
    const SearchResultSuggestion& suggestion) {
  // Iterates a copy, so the mutex is not held while identifiers are compared and a concurrent
  // registration cannot disturb the loop; the first match in registration order wins.
  for (auto& resolver : dataResolvers()) {
    if (resolver->providerIdentifier() == suggestion.dataLayerIdentifier()) return resolver;
  }
  return nullptr;
}

void AbstractSearchEngine::finishResolution(std::shared_ptr<SearchResult> result,
                                            std::shared_ptr<SearchResultSuggestion> suggestion,
                                            const std::string& resolverIdentifier,
                                            std::function<void(Resolution)> completion) {
  // Both outcomes reach the completion on the main queue. A null result becomes
  // ResultResolutionFailed carrying the suggestion, after the suggestion id and resolver
  // identifier are logged.
  lumora::host::MainQueue::get()->async([result = std::move(result),
                                         suggestion = std::move(suggestion), resolverIdentifier,
                                         completion = std::move(completion)] {
    if (result) {
      completion(result);
      return;
    }
    Logger::questra().info("Failed to resolve result " + suggestion->id() + " in resolver " +
                           resolverIdentifier);
    completion(lumora::common::makeUnexpected(
        SearchError(SearchError::ResultResolutionFailed{suggestion})));
  });
}

void AbstractSearchEngine::resolve(
    const std::vector<std::shared_ptr<SearchResultSuggestion>>& suggestions,
    std::shared_ptr<lumora::host::DispatchQueue> completionQueue,
    std::function<void(std::vector<std::shared_ptr<SearchResult>>)> completion) {
  // The serial collector queue is the only writer of slots, so resolvers answering on any threads
  // never write the vector concurrently.
  auto collector =
      lumora::host::DispatchQueue::makeSerial("com.lumora.search.category.resolvedResults");
  // One slot per suggestion keeps answers in input order, whatever order they arrive in. For
  // example, three suggestions whose second has no resolver and is not a result give slots r0,
  // empty, r2 and a completion with r0, r2.
  auto slots = std::make_shared<std::vector<std::shared_ptr<SearchResult>>>(suggestions.size());
  lumora::host::DispatchGroup group;
  const auto store = [collector, slots, group](size_t k, std::shared_ptr<SearchResult> result) {
    collector->async([slots, k, result = std::move(result), group] {
      (*slots)[k] = result;
      group.leave();
    });
  };
  for (size_t k = 0; k < suggestions.size(); ++k) {
    if (auto resolver = resolverFor(*suggestions[k])) {
      // Entering before the resolver call keeps notify from firing before this answer is stored;
      // the matching leave runs on the collector after the slot is written.
      group.enter();
      resolver->resolve(suggestions[k], [store, k](std::shared_ptr<SearchResult> result) {
        store(k, std::move(result));
      });
    } else if (auto result = std::dynamic_pointer_cast<SearchResult>(suggestions[k])) {
      group.enter();
      store(k, std::move(result));
    }
  }
  // Once every entered suggestion has been stored, the main queue hops to completionQueue, where
  // empty slots, including null answers from resolvers, are dropped.
  group.notify(lumora::host::MainQueue::get(),
               [slots, completionQueue, completion = std::move(completion)] {
                 completionQueue->async([slots, completion] {
                   std::vector<std::shared_ptr<SearchResult>> results;
                   for (const auto& slot : *slots)
                     if (slot) results.push_back(slot);
                   completion(std::move(results));
                 });
               });
}

std::vector<std::shared_ptr<SearchSuggestion>> AbstractSearchEngine::makeSuggestions(
    const CoreResults& coreResults, const SearchResponse& response,
    std::vector<std::shared_ptr<SearchResult>>& results) {
  std::vector<std::shared_ptr<SearchSuggestion>> suggestions;
  for (const auto& coreResult : coreResults) {
    if (auto suggestion = SearchResponse::makeSuggestion(coreResult, response, results))
      suggestions.push_back(std::move(suggestion));
  }
  return suggestions;
}

lumora::search::SearchOptions AbstractSearchEngine::coreOptions(
    const std::optional<SearchOptions>& options) const {
  // Given options are merged with the defaults; with none, the defaults alone are validated for
  // engineApi_ and converted to the core form.
  const SearchOptions effective =
      options ? options->merged(defaultSearchOptions_) : defaultSearchOptions_;
  return effective.validate(engineApi_).toCore();
}

void AbstractSearchEngine::reportActivity(std::string component) const {
  userActivityReporter_->reportActivity(std::move(component));
}

}  // namespace LumoraSearch
