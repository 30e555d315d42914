// What each task facade is made of: its own core engine for one API family
// and the activity reporter shared by every caller with the same token and
// user agent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lumora/api/engines/abstract_search_engine.hpp"
#include "lumora/api/engines/location_provider.hpp"
#include "lumora/api/values/core_search_engine_protocol.hpp"
#include "lumora/api/values/core_user_activity_reporter_protocol.hpp"
#include "lumora/model/enums.hpp"
#include "lumora/platform/common/expected.hpp"

namespace LumoraSearch {

struct FacadeCore {
  std::shared_ptr<CoreSearchEngineProtocol> searchEngine;
  std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter;

  // The token given, else the stored one; none fails with the logged
  // message. A location provider reaches the core through its wrapper.
  static lumora::common::Expected<FacadeCore, AccessTokenNotFound> make(
      lumora::search::ApiType apiType, const std::optional<std::string>& accessToken,
      std::shared_ptr<LocationProvider> locationProvider);
};

}  // namespace LumoraSearch
