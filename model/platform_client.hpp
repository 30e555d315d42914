// The core's only way to the network, telemetry, the log and timers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/model/enums.hpp"
#include "lumora/model/error.hpp"
#include "lumora/model/options.hpp"
#include "lumora/platform/common/scheduler.hpp"

namespace lumora::search {

class PlatformClient {
 public:
  using HttpCallback = std::function<void(Expected<std::string>)>;

  // A new client for the options' access token, user agent and events URL;
  // answers and scheduled tasks run on `scheduler`.
  static std::shared_ptr<PlatformClient> getOrCreate(EngineOptions options,
                                                     std::shared_ptr<common::Scheduler> scheduler);
  static std::shared_ptr<PlatformClient> getOrCreate(const std::string& accessToken,
                                                     const std::optional<std::string>& userAgent,
                                                     const std::optional<std::string>& eventsUrl,
                                                     std::shared_ptr<common::Scheduler> scheduler);

  // Sends a GET, or a POST of `body` when one is given; returns the HTTP
  // request id at once. The callback runs once, on the client's scheduler.
  virtual uint64_t httpRequest(const std::string& url, std::optional<std::vector<uint8_t>> body,
                               const std::string& sessionId, HttpCallback callback) = 0;
  virtual void cancelRequest(uint64_t requestId) = 0;
  virtual void postEvent(const std::string& eventJson) = 0;
  virtual void postDeferredEvent(const std::string& eventJson, uint64_t deferral) = 0;
  virtual void log(LogLevel level, const std::string& message) = 0;
  virtual void scheduleTask(std::function<void()> task, uint32_t delayMs) = 0;
  virtual ~PlatformClient() = default;
};

}  // namespace lumora::search
