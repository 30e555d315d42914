// The HTTP service: requests go out on one network thread and every request
// is answered exactly once, on that thread, with a response or an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/common/expected.hpp"

namespace lumora::common {

enum class HttpMethod : uint32_t { Get = 0, Head = 1, Post = 2 };

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::map<std::string, std::string> headers;
  std::optional<std::vector<uint8_t>> body;
  // Whole exchange, from connecting to the last byte of the answer.
  std::chrono::milliseconds timeout{30000};
  std::chrono::milliseconds connectTimeout{10000};
  // Answers larger than this fail with a RangeError instead of filling memory.
  size_t maxResponseBytes = 16u << 20;
  // When set, the answer's body goes here piece by piece, on the service's
  // thread, instead of into the response, so that memory stays flat whatever
  // its size; returning false ends the exchange with an OtherError.
  std::function<bool(const uint8_t* data, size_t size)> bodySink;
  // When set, a request still waiting to be sent once its owner is gone is
  // answered RequestCancelled instead of going out.
  std::weak_ptr<const void> owner;
};

struct HttpResponseData {
  int32_t code = 0;
  std::map<std::string, std::string> headers;
  std::vector<uint8_t> body;
};

enum class HttpRequestErrorType : uint32_t {
  ConnectionError = 0,
  SSLError = 1,
  RequestCancelled = 2,
  RequestTimedOut = 3,
  RangeError = 4,
  OtherError = 5,
};

struct HttpRequestError {
  HttpRequestErrorType type = HttpRequestErrorType::OtherError;
  std::string message;
};

using HttpResponse = Expected<HttpResponseData, HttpRequestError>;
using HttpResponseCallback = std::function<void(HttpResponse)>;

class HttpService {
 public:
  virtual ~HttpService() = default;

  // Starts the request and returns its id at once; `callback` runs once, on
  // the service's thread, never inside this call.
  virtual uint64_t request(HttpRequest request, HttpResponseCallback callback) = 0;

  // Ends a pending request with a RequestCancelled error; `done` tells whether
  // the request was still pending.
  virtual void cancelRequest(uint64_t id, std::function<void(bool)> done) = 0;
};

class HttpServiceFactory {
 public:
  // The process-wide service, created on first use.
  static std::shared_ptr<HttpService> getInstance();
};

}  // namespace lumora::common
