/*
 * Builds the parts every task facade shares. It resolves the access token through the abstract
 * engine's rule, asks the shared service provider for a core engine of the requested API family,
 * and makes an activity reporter for that token and the default user agent.
 */
#include "lumora/api/facades/facade_core.hpp"

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/engines/wrapper_location_provider.hpp"
#include "lumora/api/feedback/library_identity.hpp"

namespace LumoraSearch {

lumora::common::Expected<FacadeCore, AccessTokenNotFound> FacadeCore::make(
    lumora::search::ApiType apiType, const std::optional<std::string>& accessToken,
    std::shared_ptr<LocationProvider> locationProvider) {
  auto token = AbstractSearchEngine::resolveAccessToken(EngineSetup{accessToken});
  // A missing token ends the call here, before any engine is made.
  if (!token) return lumora::common::makeUnexpected(token.error());
  std::shared_ptr<WrapperLocationProvider> wrapper;
  // A null provider stays null, so the engine gets no wrapper at all.
  if (locationProvider) wrapper = std::make_shared<WrapperLocationProvider>(locationProvider);
  FacadeCore core;
  core.searchEngine = ServiceProvider::shared().createEngine(apiType, *token, std::move(wrapper));
  core.userActivityReporter =
      LumoraSearch::userActivityReporter({*token, defaultUserAgent(), std::nullopt});
  return core;
}

}  // namespace LumoraSearch
