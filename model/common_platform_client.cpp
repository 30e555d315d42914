/*
 * Adapts the common library's services to PlatformClient. Each HTTP request gets request-id,
 * session and optional user-agent headers. Its response is turned by toHttpAnswer into either a
 * body or a typed error, then passed to the caller's callback on the owner's scheduler. Events are
 * parsed from JSON and handed to an events service, which exists only when a user agent was given.
 * Log levels map onto the common log under one category, and scheduleTask forwards to the same
 * scheduler.
 */
#include "lumora/model/common_platform_client.hpp"

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "lumora/platform/common/util.hpp"
#include "lumora/platform/common/value_converter.hpp"
#include "lumora/text/valid_utf8.hpp"

namespace lumora::search {
namespace {

constexpr const char* kLogCategory = "Questra";

// Names the failure type for the connection-error message; a value outside the switch gives an
// empty string.
std::string requestErrorTypeName(common::HttpRequestErrorType type) {
  switch (type) {
    case common::HttpRequestErrorType::ConnectionError:
      return "ConnectionError";
    case common::HttpRequestErrorType::SSLError:
      return "SSLError";
    case common::HttpRequestErrorType::RequestCancelled:
      return "RequestCancelled";
    case common::HttpRequestErrorType::RequestTimedOut:
      return "RequestTimedOut";
    case common::HttpRequestErrorType::RangeError:
      return "RangeError";
    case common::HttpRequestErrorType::OtherError:
      return "OtherError";
  }
  return "";
}

// An error body of exactly {"message": "<text>"} gives that text; any other
// body is kept whole. Bytes that are not UTF-8 are repaired first, so they
// cannot keep the message from being read.
std::string httpErrorMessage(const std::string& answerBody) {
  // The UTF-8 repair runs before parsing and also shapes the body returned when the message is not
  // extracted.
  std::string body = strings::validUtf8(answerBody);
  auto parsed = common::ValueConverter::fromJson(body);
  if (parsed) {
    // Only a one-member object counts: {"message":"x","code":1} is returned whole.
    if (const auto* object = parsed->getIf<feature::map>(); object && object->size() == 1) {
      auto member = object->find("message");
      if (member != object->end()) {
        // A "message" that is not a string also falls through to the whole body.
        if (const auto* text = member->second.getIf<std::string>()) return *text;
      }
    }
  }
  return body;
}

}  // namespace

// A 2xx status returns the raw body. Any other status becomes HttpError with the extracted
// message, so 404 with {"message":"gone"} gives HttpError{404, "gone"}. A cancelled request keeps
// its own message. Other failures read like "RequestTimedOut: reset", or just the type name when
// the message is empty.
Expected<std::string> toHttpAnswer(common::HttpResponse response) {
  if (response) {
    // Success bodies are copied byte for byte, with no UTF-8 repair.
    std::string body(response->body.begin(), response->body.end());
    const int32_t code = response->code;
    if (code >= 200 && code <= 299) return body;
    return makeError(HttpError{code, httpErrorMessage(body)});
  }
  auto& failure = response.error();
  if (failure.type == common::HttpRequestErrorType::RequestCancelled) {
    return makeError(RequestCancelled{std::move(failure.message)});
  }
  std::string message = requestErrorTypeName(failure.type);
  if (!failure.message.empty()) message += ": " + failure.message;
  return makeError(ConnectionError{std::move(message)});
}

// Both overloads build a new client on every call.
std::shared_ptr<PlatformClient> PlatformClient::getOrCreate(
    EngineOptions options, std::shared_ptr<common::Scheduler> scheduler) {
  return std::make_shared<CommonPlatformClient>(std::move(options), std::move(scheduler));
}

std::shared_ptr<PlatformClient> PlatformClient::getOrCreate(
    const std::string& accessToken, const std::optional<std::string>& userAgent,
    const std::optional<std::string>& eventsUrl, std::shared_ptr<common::Scheduler> scheduler) {
  return std::make_shared<CommonPlatformClient>(accessToken, userAgent, eventsUrl,
                                                std::move(scheduler));
}

CommonPlatformClient::CommonPlatformClient(EngineOptions options,
                                           std::shared_ptr<common::Scheduler> scheduler)
    : CommonPlatformClient(options.accessToken, options.userAgent, options.eventsUrl,
                           std::move(scheduler)) {}

CommonPlatformClient::CommonPlatformClient(const std::string& accessToken,
                                           const std::optional<std::string>& userAgent,
                                           const std::optional<std::string>& eventsUrl,
                                           std::shared_ptr<common::Scheduler> scheduler)
    : httpService_(common::HttpServiceFactory::getInstance()), scheduler_(std::move(scheduler)) {
  // Without a user agent, eventsService_ stays null: telemetryEnabled is false, sendEvent drops
  // everything, and eventsUrl is ignored.
  if (!userAgent) return;  // telemetry stays off
  userAgent_ = *userAgent;
  // Set even when the events service will refuse it: its events are then
  // dropped rather than sent to a URL set before.
  if (eventsUrl) {
    // The events URL is written to persistent settings under the events key before the events
    // service is created.
    common::SettingsServiceFactory::getInstance(common::SettingsServiceStorageType::Persistent)
        ->set(std::string(common::kEventsBaseUrlSettingsKey), feature::value(*eventsUrl));
  }
  eventsService_ = common::EventsService::getOrCreate(
      common::EventsServerOptions{accessToken, userAgent_, std::nullopt});
}

// Sends GET by default and POST with a JSON content type when a body is given. Returns the HTTP
// service's id for cancelRequest.
uint64_t CommonPlatformClient::httpRequest(const std::string& url,
                                           std::optional<std::vector<uint8_t>> body,
                                           const std::string& sessionId, HttpCallback callback) {
  common::HttpRequest request;
  request.method = common::HttpMethod::Get;
  request.url = url;
  request.owner = requestsOwner_;
  // A fresh UUID for each request.
  request.headers["X-Request-ID"] = common::util::generateUUID();
  request.headers["X-LRA-SEARCH-SID"] = sessionId;
  if (!userAgent_.empty()) request.headers["User-Agent"] = userAgent_;
  if (body) {
    request.method = common::HttpMethod::Post;
    request.body = std::move(body);
    request.headers["Content-Type"] = "application/json";
  }
  // Holding the scheduler keeps it alive until the answer is delivered there.
  return httpService_->request(
      std::move(request), [scheduler = scheduler_,
                           callback = std::move(callback)](common::HttpResponse response) mutable {
        // toHttpAnswer runs in the HTTP callback as the inner lambda is built; only the callback
        // itself runs on the scheduler.
        scheduler->schedule(
            [answer = toHttpAnswer(std::move(response)), callback = std::move(callback)]() mutable {
              callback(std::move(answer));
            });
      });
}

void CommonPlatformClient::cancelRequest(uint64_t requestId) {
  // The cancellation outcome is ignored.
  httpService_->cancelRequest(requestId, [](bool) {});
}

void CommonPlatformClient::postEvent(const std::string& eventJson) {
  sendEvent(eventJson, common::EventPriority::Immediate, std::nullopt);
}

void CommonPlatformClient::postDeferredEvent(const std::string& eventJson, uint64_t deferral) {
  sendEvent(eventJson, common::EventPriority::Queued, common::DeferredOptions{deferral});
}

void CommonPlatformClient::sendEvent(const std::string& eventJson, common::EventPriority priority,
                                     std::optional<common::DeferredOptions> deferred) {
  // Events are dropped when telemetry is off, and dropped silently when the JSON does not parse.
  if (!eventsService_) return;
  auto attributes = common::ValueConverter::fromJson(eventJson);
  if (!attributes) return;
  eventsService_->sendEvent(common::Event{priority, std::move(*attributes), deferred});
}

// A level outside these four cases logs nothing.
void CommonPlatformClient::log(LogLevel level, const std::string& message) {
  switch (level) {
    case LogLevel::Debug:
      common::Log::debug(message, kLogCategory);
      break;
    case LogLevel::Info:
      common::Log::info(message, kLogCategory);
      break;
    case LogLevel::Warning:
      common::Log::warning(message, kLogCategory);
      break;
    case LogLevel::Error:
      common::Log::error(message, kLogCategory);
      break;
  }
}

void CommonPlatformClient::scheduleTask(std::function<void()> task, uint32_t delayMs) {
  // The delay is passed to the scheduler as milliseconds.
  scheduler_->schedule(std::move(task), std::chrono::milliseconds(delayMs));
}

}  // namespace lumora::search
