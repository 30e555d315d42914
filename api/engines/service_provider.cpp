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

// The base URL setting as engines take it: the configuration's, else the
// user defaults'. Present but no text, it is refused, never taken for absent:
// that would send the queries to the default service.
struct BaseUrlSetting {
  std::optional<std::string> url;
  std::optional<std::string> refusal;
};

BaseUrlSetting baseUrlSetting() {
  const auto configuration = lumora::host::BundleConfiguration::main();
  const auto* configured = configuration ? configuration->object(kBaseUrlKey) : nullptr;
  const auto value = configured ? std::optional(*configured)
                                : lumora::host::UserDefaults::standard()->object(kBaseUrlKey);
  if (!value) return {};
  if (const auto* text = value->get<std::string>()) return {*text, std::nullopt};
  return {std::nullopt,
          "it is " + std::string(lumora::host::describeKind(value->kind())) + ", not text"};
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
  return baseUrlSetting().url;
}

std::shared_ptr<CoreSearchEngineProtocol> ServiceProvider::createEngine(
    lumora::search::ApiType apiType, const std::string& accessToken,
    std::shared_ptr<lumora::search::LocationProvider> locationProvider) const {
  auto setting = baseUrlSetting();
  // The core fails each request to a refused URL; said here once, by the key
  // the application set.
  const std::optional<std::string> urlRefusal =
      setting.url ? lumora::common::serviceUrlRefusal(*setting.url) : setting.refusal;
  if (urlRefusal) {
    Logger::questra().warning(std::string("The base URL under ") + kBaseUrlKey + " is refused: " +
                              *urlRefusal + "; online requests fail until it is corrected");
  }
  lumora::search::EngineOptions options{accessToken,  std::move(setting.url),
                                        apiType,      kEngineUserAgent,
                                        std::nullopt, std::move(setting.refusal)};
  return makeCoreSearchEngine(std::make_shared<lumora::search::SearchEngine>(
      std::move(options), std::move(locationProvider)));
}

}  // namespace LumoraSearch
