/*
 * Wraps one request in a libcurl easy handle. prepare builds the header list and sets the handle's
 * options; onHeader and onBody collect the answer while curl drives the transfer; complete or fail
 * then makes exactly one call to the caller's callback. Both write callbacks count bytes against a
 * cap through admit, and once a cap is passed they stop curl and the outcome is reported as a
 * range error. The easy handle is owned from prepare on and is freed in the destructor unless
 * releaseHandle hands it out for reuse.
 */
#include "lumora/platform/common/curl_transfer.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/url_policy.hpp"

namespace lumora::common {
namespace {

// Answers whose header block is larger than this are refused as well.
constexpr size_t kMaxHeaderBytes = 1u << 20;

// Groups curl's codes by what a caller can do about them. Any code not listed, including a write
// stopped by the body sink, becomes OtherError.
HttpRequestErrorType errorTypeOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
    case CURLE_PROXY:
      return HttpRequestErrorType::ConnectionError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return HttpRequestErrorType::SSLError;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpRequestErrorType::RequestTimedOut;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpRequestErrorType::RangeError;
    default:
      return HttpRequestErrorType::OtherError;
  }
}

// A header travels on one line of its own: anything that could end the line
// early or start another header is refused rather than sent.
bool isSendableHeader(const std::string& name, const std::string& value) {
  auto breaksLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  // Names also refuse ':' and ' ', which would split the name from its value, and ';', which curl
  // reads as "Name;", a header with an empty value.
  auto badNameChar = [&](char c) { return breaksLine(c) || c == ':' || c == ';' || c == ' '; };
  return !name.empty() && std::none_of(name.begin(), name.end(), badNameChar) &&
         std::none_of(value.begin(), value.end(), breaksLine);
}

// ASCII-only lowering that ignores the locale, so "Expect" and "EXPECT" compare equal wherever
// this runs.
std::string toLower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

// Example: 0 ms or a negative duration becomes 1 ms; a count above long's range becomes long's
// maximum.
long clampedMilliseconds(std::chrono::milliseconds duration) {
  // curl reads 0 as "no limit"; the shortest real limit is one millisecond.
  return static_cast<long>(
      std::clamp<int64_t>(duration.count(), 1, std::numeric_limits<long>::max()));
}

HttpRequestError outOfMemory() {
  return {HttpRequestErrorType::OtherError, "Out of memory"};
}

HttpRequestError rangeError(size_t limit) {
  return {HttpRequestErrorType::RangeError,
          "Answer is larger than " + std::to_string(limit) + " bytes"};
}

}  // namespace

CurlTransfer::CurlTransfer(uint64_t id, HttpRequest request, HttpResponseCallback callback)
    : id_(id), request_(std::move(request)), callback_(std::move(callback)) {}

CurlTransfer::~CurlTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
}

bool CurlTransfer::abandoned() const {
  static const std::weak_ptr<const void> none;
  // If owner_before is false both ways, request_.owner shares ownership with an empty weak
  // pointer, meaning it never had an owner. expired() alone would be true then as well and would
  // drop every ownerless request.
  const bool owned = none.owner_before(request_.owner) || request_.owner.owner_before(none);
  return owned && request_.owner.expired();
}

CURL* CurlTransfer::releaseHandle() {
  return std::exchange(easy_, nullptr);
}

std::optional<HttpRequestError> CurlTransfer::prepare(CURL* reused) {
  easy_ = reused;  // ours from here on, whatever happens
  for (const auto& [name, value] : request_.headers) {
    if (!isSendableHeader(name, value)) {
      return HttpRequestError{HttpRequestErrorType::OtherError,
                              "Request header holds a line break or a character not allowed"};
    }
    // "Name;" is how curl sends a header whose value is empty.
    if (!appendHeader(value.empty() ? name + ";" : name + ": " + value)) return outOfMemory();
  }
  const auto setsExpect =
      std::any_of(request_.headers.begin(), request_.headers.end(),
                  [](const auto& header) { return toLower(header.first) == "expect"; });
  // No waiting for "100 Continue" before sending a large body.
  if (request_.method == HttpMethod::Post && !setsExpect && !appendHeader("Expect:")) {
    return outOfMemory();
  }

  if (!easy_) easy_ = curl_easy_init();
  if (!easy_) return outOfMemory();

  // When curl reports this handle done, the network loop reads CURLOPT_PRIVATE back to find this
  // transfer, so the transfer must outlive the handle's time in the multi handle.
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  // Plain http is allowed only because it stays on this machine; a proxy
  // from the environment would carry it, token and all, off it in the clear.
  // An empty proxy overrides every proxy variable.
  if (isPlainHttpToLoopback(request_.url)) curl_easy_setopt(easy_, CURLOPT_PROXY, "");
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, clampedMilliseconds(request_.timeout));
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, clampedMilliseconds(request_.connectTimeout));
  // Capped at curl_off_t's maximum, since a larger unsigned limit would turn negative in the cast.
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<uint64_t>(
                       request_.maxResponseBytes, std::numeric_limits<curl_off_t>::max())));
  // curl keeps a pointer to headerList_, not a copy, so the list lives in this object until the
  // destructor.
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);

  switch (request_.method) {
    case HttpMethod::Get:
      curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::Head:
      curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
      break;
    case HttpMethod::Post: {
      static const char kEmpty[] = "";
      const auto& body = request_.body;
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
      // The explicit size means curl never measures the data with strlen, so a body containing
      // zero bytes is sent whole. The data is read from request_, which lives as long as this
      // transfer.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body ? body->size() : 0));
      curl_easy_setopt(
          easy_, CURLOPT_POSTFIELDS,
          body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : kEmpty);
      break;
    }
  }

  // The error text is curl's fixed message, so no part of the URL is passed on in it.
  if (curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str()) != CURLE_OK) {
    return HttpRequestError{HttpRequestErrorType::OtherError,
                            curl_easy_strerror(CURLE_URL_MALFORMAT)};
  }
  return std::nullopt;
}

bool CurlTransfer::appendHeader(const std::string& line) {
  // On failure curl leaves the old list untouched; headerList_ keeps it and the destructor still
  // frees it.
  curl_slist* extended = curl_slist_append(headerList_, line.c_str());
  if (!extended) return false;
  headerList_ = extended;
  return true;
}

bool CurlTransfer::admit(size_t& used, size_t size, size_t limit) {
  // Written as limit - used so the sum cannot overflow, which keeps used at or below limit.
  // Example: limit 100, used 90, size 20: 20 > 10, so the chunk is refused and overflowed_ is set.
  if (size > limit - used) {
    overflowed_ = true;
    return false;
  }
  used += size;
  return true;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  // Returning short of `bytes` makes curl stop with a write error.
  if (!transfer.admit(transfer.bodyBytes_, bytes, transfer.request_.maxResponseBytes)) return 0;
  // With a sink the body is streamed out and never stored. A false return or a throw stops the
  // transfer, which then ends with curl's write error.
  if (const auto& sink = transfer.request_.bodySink) {
    try {
      if (!sink(reinterpret_cast<const uint8_t*>(data), bytes)) return 0;
    } catch (...) {
      return 0;
    }
    return bytes;
  }
  transfer.response_.body.insert(transfer.response_.body.end(), data, data + bytes);
  return bytes;
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  // The header cap counts every header line of the exchange, interim answers included, since
  // headerBytes_ is never reset.
  if (!transfer.admit(transfer.headerBytes_, bytes, kMaxHeaderBytes)) return 0;
  transfer.addHeaderLine(std::string_view(data, bytes));
  return bytes;
}

void CurlTransfer::addHeaderLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // A new status line: what came before belonged to an interim answer.
    response_.headers.clear();
    return;
  }
  const auto colon = line.find(':');
  // Lines without a colon, such as the blank line that ends the block, are skipped.
  if (colon == std::string_view::npos) return;
  auto name = toLower(trim(line.substr(0, colon)));
  const auto value = trim(line.substr(colon + 1));
  if (name.empty()) return;
  auto [it, inserted] = response_.headers.try_emplace(std::move(name), value);
  // Repeated headers are joined: "Vary: a" and "Vary: b" give "vary" mapped to "a, b".
  if (!inserted) it->second.append(", ").append(value);
}

void CurlTransfer::complete(CURLcode result) {
  // Checked before result, because a passed cap reaches curl as a write error that would otherwise
  // be reported as OtherError.
  if (overflowed_) return fail(rangeError(request_.maxResponseBytes));
  if (result != CURLE_OK) {
    const auto type = errorTypeOf(result);
    // curl's fixed texts never hold the URL, so they are safe to hand on.
    return fail(type == HttpRequestErrorType::RangeError
                    ? rangeError(request_.maxResponseBytes)
                    : HttpRequestError{type, curl_easy_strerror(result)});
  }
  long code = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  response_.code = static_cast<int32_t>(code);
  answer(std::move(response_));
}

void CurlTransfer::fail(HttpRequestError error) {
  answer(makeUnexpected(std::move(error)));
}

void CurlTransfer::answer(HttpResponse response) {
  // callback_ is emptied before the call, so a second complete or fail, even one made from inside
  // the callback, finds nothing to call.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  if (!callback) return;
  // Exceptions from the callback are logged and dropped, so they never escape into the loop
  // driving the transfer.
  try {
    callback(std::move(response));
  } catch (const std::exception& e) {
    Log::error(std::string("HTTP answer handler failed: ") + e.what(), kHttpLogCategory);
  } catch (...) {
    Log::error("HTTP answer handler failed", kHttpLogCategory);
  }
}

}  // namespace lumora::common
