// The platform client over the common library's HTTP, events, settings and
// log services and the owner's sequenced scheduler.
#pragma once

#include "lumora/model/platform_client.hpp"
#include "lumora/platform/common/events_service.hpp"
#include "lumora/platform/common/http_service.hpp"

namespace lumora::search {

class CommonPlatformClient final : public PlatformClient {
 public:
  CommonPlatformClient(EngineOptions options, std::shared_ptr<common::Scheduler> scheduler);
  CommonPlatformClient(const std::string& accessToken, const std::optional<std::string>& userAgent,
                       const std::optional<std::string>& eventsUrl,
                       std::shared_ptr<common::Scheduler> scheduler);

  uint64_t httpRequest(const std::string& url, std::optional<std::vector<uint8_t>> body,
                       const std::string& sessionId, HttpCallback callback) override;
  void cancelRequest(uint64_t requestId) override;
  void postEvent(const std::string& eventJson) override;
  void postDeferredEvent(const std::string& eventJson, uint64_t deferral) override;
  void log(LogLevel level, const std::string& message) override;
  void scheduleTask(std::function<void()> task, uint32_t delayMs) override;

  bool telemetryEnabled() const { return eventsService_ != nullptr; }

 private:
  void sendEvent(const std::string& eventJson, common::EventPriority priority,
                 std::optional<common::DeferredOptions> deferred);

  std::string userAgent_;
  std::shared_ptr<common::EventsService> eventsService_;
  std::shared_ptr<common::HttpService> httpService_;
  std::shared_ptr<common::Scheduler> scheduler_;
  // Owns the client's requests: those still waiting to go out when the client
  // (with its engine) goes are dropped, not sent minutes later.
  std::shared_ptr<const int> requestsOwner_ = std::make_shared<const int>(0);
};

// How an HTTP exchange's outcome becomes the answer of a request.
Expected<std::string> toHttpAnswer(common::HttpResponse response);

}  // namespace lumora::search
