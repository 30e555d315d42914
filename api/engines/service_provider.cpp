#include "lumora/api/engines/service_provider.hpp"

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/logging/logger.hpp"
#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/url_policy.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/user_defaults.hpp"

namespace LumoraSearch {

namespace {

std::optional<std::string> configurationText(const char* key) {
  const auto configuration = lumora::host::BundleConfiguration::main();
  return configuration ? configuration->string(key) : std::nullopt;
}

}  // namespace

ServiceProvider::ServiceProvider()
    : localFavoritesProvider_(std::make_shared<FavoritesProvider>()),
      localHistoryProvider_(std::make_shared<HistoryProvider>()) {}

// Never destroyed: its providers hold every engine's core layers, which must
// not be torn down among the other statics at exit. The providers' saves run
// on their own queues, and the process's exit waits for them.
ServiceProvider& ServiceProvider::shared() {
  static ServiceProvider* const provider = new ServiceProvider();
  return *provider;
}

const std::shared_ptr<FeedbackManager>& ServiceProvider::feedbackManager() {
  std::call_once(feedbackManagerOnce_, [this] {
    feedbackManager_ = std::make_shared<FeedbackManager>(eventsManager_, "<Not available>");
  });
  return feedbackManager_;
}

std::optional<std::string> ServiceProvider::customBaseURL() {
  return configurationText(kBaseUrlKey);
}

std::optional<std::string> ServiceProvider::getStoredAccessToken() const {
  if (auto token = configurationText(kAccessTokenKey)) return token;
  return configurationText(kLegacyAccessTokenKey);
}

std::optional<std::string> ServiceProvider::baseUrl() {
  if (auto url = customBaseURL()) return url;
  return lumora::host::UserDefaults::standard()->string(kBaseUrlKey);
}

std::shared_ptr<CoreSearchEngineProtocol> ServiceProvider::createEngine(
    lumora::search::ApiType apiType, const std::string& accessToken,
    std::shared_ptr<lumora::search::LocationProvider> locationProvider) const {
  auto url = baseUrl();
  // The core fails each request to a refused URL; said here once, by the key
  // the application set.
  if (const auto refusal = url ? lumora::common::serviceUrlRefusal(*url) : std::nullopt) {
    Logger::questra().warning(std::string("The base URL under ") + kBaseUrlKey +
                              " is refused: " + std::string(*refusal) +
                              "; online requests fail until it is corrected");
  }
  lumora::search::EngineOptions options{accessToken, std::move(url), apiType, kEngineUserAgent,
                                        std::nullopt};
  return makeCoreSearchEngine(std::make_shared<lumora::search::SearchEngine>(
      std::move(options), std::move(locationProvider)));
}

}  // namespace LumoraSearch
