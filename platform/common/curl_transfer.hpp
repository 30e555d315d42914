// One HTTP exchange as a libcurl easy handle: sets the handle up from a
// request, collects the answer within its size cap, and turns the outcome
// into a response or a request error.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/platform/common/http_service.hpp"

namespace lumora::common {

// The log category of the HTTP service and its transfers.
inline constexpr std::string_view kHttpLogCategory = "http";

class CurlTransfer {
 public:
  CurlTransfer(uint64_t id, HttpRequest request, HttpResponseCallback callback);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Sets up `reused` (an easy handle in its reset state) or, when it is null,
  // a new one; an error when the request cannot be sent as given.
  std::optional<HttpRequestError> prepare(CURL* reused);

  uint64_t id() const { return id_; }
  const std::string& url() const { return request_.url; }
  CURL* handle() const { return easy_; }
  // True when the request had an owner and the owner is gone.
  bool abandoned() const;
  // Gives up the easy handle, out of curl and done with, for another exchange.
  CURL* releaseHandle();

  // Answers the caller once, with what `result` (the transfer's outcome) means.
  void complete(CURLcode result);
  void fail(HttpRequestError error);

 private:
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  bool appendHeader(const std::string& line);
  bool admit(size_t& used, size_t size, size_t limit);
  void addHeaderLine(std::string_view line);
  void answer(HttpResponse response);

  uint64_t id_;
  HttpRequest request_;
  HttpResponseCallback callback_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  HttpResponseData response_;
  size_t headerBytes_ = 0;
  size_t bodyBytes_ = 0;
  bool overflowed_ = false;
};

}  // namespace lumora::common
