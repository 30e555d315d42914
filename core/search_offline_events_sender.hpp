// Sends the telemetry events of offline searches and region updates through
// the engine's platform client.
#pragma once

#include <memory>

#include "core/platform_client.hpp"

namespace lumora::search {

class SearchOfflineEventsSender {
 public:
  explicit SearchOfflineEventsSender(std::shared_ptr<PlatformClient> platformClient)
      : platformClient_(std::move(platformClient)) {}

 private:
  std::shared_ptr<PlatformClient> platformClient_;
};

}  // namespace lumora::search
