// The HTTP service over libcurl: one network thread drives a multi handle;
// other threads only queue work for it and wake it up.
#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/common/curl_transfer.hpp"
#include "platform/common/http_service.hpp"
#include "platform/common/log.hpp"

namespace lumora::common {
namespace {

// Upper bound of one wait; curl shortens it to its own next timeout.
constexpr int kPollMilliseconds = 1000;
// A host gets a few connections at a time, not one per request in a burst,
// and curl is given no more of its requests than that at once.
constexpr long kConnectionsPerHost = 4;

HttpRequestError cancelled(std::string message) {
  return {HttpRequestErrorType::RequestCancelled, std::move(message)};
}

void report(const std::function<void(bool)>& done, bool pending) {
  if (!done) return;
  try {
    done(pending);
  } catch (...) {
    Log::error("HTTP cancel completion failed", kHttpLogCategory);
  }
}

class CurlHttpService final : public HttpService {
 public:
  CurlHttpService() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
    thread_ = std::thread([this] { run(); });
  }

  ~CurlHttpService() override {
    stop();
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
  }

  uint64_t request(HttpRequest request, HttpResponseCallback callback) override {
    const auto id = nextId_.fetch_add(1, std::memory_order_relaxed);
    auto transfer = std::make_unique<CurlTransfer>(id, std::move(request), std::move(callback));
    {
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        incoming_.push_back(std::move(transfer));
      }
    }
    if (transfer) {
      // Only at process exit: no thread is left to answer on.
      transfer->fail(cancelled("HTTP service has stopped"));
      return id;
    }
    curl_multi_wakeup(multi_);
    return id;
  }

  void cancelRequest(uint64_t id, std::function<void(bool)> done) override {
    {
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        cancels_.emplace_back(id, std::move(done));
        done = nullptr;
      }
    }
    if (done) return report(done, false);
    curl_multi_wakeup(multi_);
  }

  // Ends the network thread; what is still pending is answered as cancelled.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
  }

 private:
  using Cancel = std::pair<uint64_t, std::function<void(bool)>>;

  // Requests to one host and port. Those beyond the connections it may have
  // wait here rather than inside curl, whose own waiting line makes every
  // cancel and every pass over the transfers slower as it grows: under a storm
  // of requests and cancels the transfers on the wire then starve.
  struct Origin {
    size_t running = 0;
    std::map<uint64_t, std::unique_ptr<CurlTransfer>> waiting;  // oldest first
  };
  struct Running {
    std::unique_ptr<CurlTransfer> transfer;
    Origin* origin;
  };

  void run() {
    while (takeQueuedWork()) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      finishCompleted();
      // Before the wait: what starts now makes curl's wait return at once.
      startWaiting();
      curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
    for (auto& [id, transfer] : active_) {
      curl_multi_remove_handle(multi_, transfer.transfer->handle());
      transfer.transfer->fail(cancelled("HTTP service has stopped"));
    }
    active_.clear();
    for (auto& [name, origin] : origins_) {
      for (auto& [id, transfer] : origin.waiting)
        transfer->fail(cancelled("HTTP service has stopped"));
    }
    origins_.clear();
  }

  // Lines up queued requests and carries out queued cancels, in the order
  // they were asked for; false once the service is stopping.
  bool takeQueuedWork() {
    std::vector<std::unique_ptr<CurlTransfer>> incoming;
    std::vector<Cancel> cancels;
    bool stopping = false;
    {
      std::lock_guard lock(mutex_);
      incoming.swap(incoming_);
      cancels.swap(cancels_);
      stopping = stopping_;
    }
    for (auto& transfer : incoming) {
      auto& origin = origins_[transfer->origin()];
      const auto id = transfer->id();
      origin.waiting.emplace(id, std::move(transfer));
    }
    for (auto& [id, done] : cancels)
      cancel(id, done);
    return !stopping;
  }

  // Hands each origin's oldest waiting requests to curl while it has room.
  void startWaiting() {
    for (auto it = origins_.begin(); it != origins_.end();) {
      auto& [name, origin] = *it;
      while (origin.running < kConnectionsPerHost && !origin.waiting.empty()) {
        start(std::move(origin.waiting.extract(origin.waiting.begin()).mapped()), origin);
      }
      it = origin.running == 0 && origin.waiting.empty() ? origins_.erase(it) : std::next(it);
    }
  }

  void start(std::unique_ptr<CurlTransfer> transfer, Origin& origin) {
    if (auto error = transfer->prepare()) return transfer->fail(std::move(*error));
    if (curl_multi_add_handle(multi_, transfer->handle()) != CURLM_OK) {
      return transfer->fail({HttpRequestErrorType::OtherError, "Request could not be started"});
    }
    ++origin.running;
    const auto id = transfer->id();
    active_.emplace(id, Running{std::move(transfer), &origin});
  }

  void cancel(uint64_t id, const std::function<void(bool)>& done) {
    auto transfer = take(id);
    if (transfer) transfer->fail(cancelled("Request was cancelled"));
    report(done, transfer != nullptr);
  }

  void finishCompleted() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode result = message->data.result;
      CurlTransfer* finished = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &finished);
      if (auto transfer = take(finished->id())) transfer->complete(result);
    }
  }

  // Takes a request out of curl or out of its waiting line and hands it over.
  std::unique_ptr<CurlTransfer> take(uint64_t id) {
    if (auto found = active_.find(id); found != active_.end()) {
      auto [transfer, origin] = std::move(found->second);
      active_.erase(found);
      curl_multi_remove_handle(multi_, transfer->handle());
      --origin->running;
      return std::move(transfer);
    }
    for (auto& [name, origin] : origins_) {
      if (auto node = origin.waiting.extract(id)) return std::move(node.mapped());
    }
    return nullptr;
  }

  CURLM* multi_ = nullptr;
  std::atomic<uint64_t> nextId_{1};

  std::mutex mutex_;
  std::vector<std::unique_ptr<CurlTransfer>> incoming_;
  std::vector<Cancel> cancels_;
  bool stopping_ = false;

  // Touched by the network thread only. An origin stays while it has
  // requests, so the running ones may point at it.
  std::unordered_map<uint64_t, Running> active_;
  std::unordered_map<std::string, Origin> origins_;

  std::thread thread_;
};

// Stops the network thread during static destruction, while what callbacks
// may still use is alive, even when someone else still holds the service.
struct ProcessService {
  std::shared_ptr<CurlHttpService> service = std::make_shared<CurlHttpService>();
  ~ProcessService() { service->stop(); }
};

}  // namespace

std::shared_ptr<HttpService> HttpServiceFactory::getInstance() {
  static ProcessService instance;
  return instance.service;
}

}  // namespace lumora::common
