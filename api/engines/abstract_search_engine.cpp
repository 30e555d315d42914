#include "api/engines/abstract_search_engine.hpp"

#include <limits>

#include "api/engines/core_engine_link.hpp"
#include "api/engines/service_provider.hpp"
#include "api/logging/logger.hpp"
#include "platform/host/dispatch_group.hpp"
#include "platform/host/main_queue.hpp"

namespace LumoraSearch {

namespace {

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

lumora::common::Expected<std::string, AccessTokenNotFound> AbstractSearchEngine::resolveAccessToken(
    const std::optional<std::string>& accessToken) {
  if (accessToken) return *accessToken;
  if (auto stored = ServiceProvider::shared().getStoredAccessToken()) return *stored;
  Logger::questra().error(missingAccessTokenMessage());
  return lumora::common::makeUnexpected(AccessTokenNotFound{missingAccessTokenMessage()});
}

AbstractSearchEngine::AbstractSearchEngine(const std::string& accessToken, EngineSetup setup,
                                           const char* typeName)
    : engineApi_(setup.supportOmni ? lumora::search::ApiType::Omni
                                   : lumora::search::ApiType::Geocoding),
      supportOmni_(setup.supportOmni),
      locationProvider_(std::move(setup.locationProvider)),
      defaultSearchOptions_(std::move(setup.defaultSearchOptions)) {
  if (locationProvider_)
    locationProviderWrapper_ = std::make_shared<WrapperLocationProvider>(locationProvider_);
  auto& services = ServiceProvider::shared();
  feedbackManager_ = services.feedbackManager();
  userActivityReporter_ = userActivityReporter({accessToken, defaultUserAgent(), std::nullopt});
  engine_ = services.createEngine(engineApi_, accessToken, locationProviderWrapper_);
  feedbackDelegate_ = std::make_shared<EngineFeedbackDelegate>(engine_, locationProviderWrapper_);
  feedbackManager_->setDelegate(feedbackDelegate_);
  Logger::questra().info(std::string("Init ") + typeName + " for API v." + apiName(engineApi_));
}

lumora::common::Expected<std::shared_ptr<CoreUserRecordsLayerProtocol>, SearchError>
AbstractSearchEngine::registerDataProvider(
    std::shared_ptr<const IndexableDataProvider> dataProvider, int64_t priority) {
  if (priority < std::numeric_limits<int32_t>::min() ||
      priority > std::numeric_limits<int32_t>::max()) {
    lumora::host::PlatformError reason{
        SearchError::errorDomain(),
        0,
        {{lumora::host::PlatformError::kLocalizedDescriptionKey, "priority out of range"}}};
    return lumora::common::makeUnexpected(
        SearchError(SearchError::FailedToRegisterDataProvider{reason, std::move(dataProvider)}));
  }
  auto layer = createUserLayer(dataProvider->providerIdentifier(), static_cast<int32_t>(priority));
  engine_->addUserLayer(layer);
  dataLayerProviders_.push_back(std::move(dataProvider));
  return layer;
}

void AbstractSearchEngine::resolve(
    const std::vector<std::shared_ptr<SearchResultSuggestion>>& suggestions,
    std::shared_ptr<lumora::host::DispatchQueue> completionQueue,
    std::function<void(std::vector<std::shared_ptr<SearchResult>>)> completion) const {
  auto collector =
      lumora::host::DispatchQueue::makeSerial("com.lumora.search.category.resolvedResults");
  auto slots = std::make_shared<std::vector<std::shared_ptr<SearchResult>>>(suggestions.size());
  lumora::host::DispatchGroup group;
  for (size_t k = 0; k < suggestions.size(); ++k) {
    auto result = std::dynamic_pointer_cast<SearchResult>(suggestions[k]);
    if (!result) continue;
    group.enter();
    collector->async([slots, k, result, group] {
      (*slots)[k] = result;
      group.leave();
    });
  }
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
  const SearchOptions effective =
      options ? options->merged(defaultSearchOptions_) : defaultSearchOptions_;
  return effective.validate(engineApi_).toCore();
}

void AbstractSearchEngine::reportActivity(std::string component) const {
  userActivityReporter_->reportActivity(std::move(component));
}

}  // namespace LumoraSearch
