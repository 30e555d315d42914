// The HTTP service over libcurl: one network thread drives a multi handle;
// other threads only queue work for it and wake it up.
#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumora/platform/common/curl_origins.hpp"
#include "lumora/platform/common/curl_transfer.hpp"
#include "lumora/platform/common/http_service.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/common/util.hpp"

namespace lumora::common {
namespace {

// Upper bound of one wait; curl shortens it to its own next timeout.
constexpr int kPollMilliseconds = 1000;
// A host gets a few connections at a time, not one per request in a burst,
// and curl is given no more of its requests than that at once.
constexpr long kConnectionsPerHost = 4;
// Cancels carried out between two of curl's turns: a storm of them must not
// hold the transfers on the wire up for seconds.
constexpr size_t kCancelsPerPass = 256;
// Finished easy handles kept for the next requests: making one anew and
// freeing it costs more than resetting it.
constexpr size_t kIdleHandles = 8;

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
  CurlHttpService() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    util::keepOpenSslThroughExit();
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
    bool wake = false;
    {
      MutexLock lock(mutex_);
      if (!stopping_) {
        incoming_.push_back(std::move(transfer));
        wake = markWakePending();
      }
    }
    if (transfer) {
      // Only at process exit: no thread is left to answer on.
      transfer->fail(cancelled("HTTP service has stopped"));
      return id;
    }
    if (wake) wakeUp();
    return id;
  }

  void cancelRequest(uint64_t id, std::function<void(bool)> done) override {
    bool wake = false;
    {
      MutexLock lock(mutex_);
      if (!stopping_) {
        cancels_.emplace_back(id, std::move(done));
        done = nullptr;
        wake = markWakePending();
      }
    }
    if (done) return report(done, false);
    if (wake) wakeUp();
  }

  // Ends the network thread; what is still pending is answered as cancelled.
  void stop() {
    {
      MutexLock lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    wakeUp();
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
      // Handed to curl before it runs, a new request goes out in this pass.
      startWaiting();
      int running = 0;
      curl_multi_perform(multi_, &running);
      // A finished request frees a place for one that waits; starting that
      // now makes curl's wait below return at once.
      if (finishCompleted()) startWaiting();
      // Cancels left over go on in the next pass, without sleeping first.
      if (cancelBacklog_.empty()) waitForWork();
    }
    for (CURL* handle : idleHandles_)
      curl_easy_cleanup(handle);
    idleHandles_.clear();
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

  // True when the network thread has yet to be woken for queued work: one
  // wake-up serves all work queued before the thread takes it.
  bool markWakePending() LUMORA_REQUIRES(mutex_) { return !std::exchange(wakePending_, true); }

  void wakeUp() {
    if (!wakeFd_) return static_cast<void>(curl_multi_wakeup(multi_));
    const uint64_t one = 1;
    // Fails only with the counter full, when a wake-up is pending anyway.
    if (write(wakeFd_.get(), &one, sizeof one) < 0) return;
  }

  // Sleeps until a transfer can move on, work is queued or curl's next
  // timeout; one read clears every wake-up that came meanwhile.
  void waitForWork() {
    if (!wakeFd_) {
      curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
      return;
    }
    curl_waitfd wake{wakeFd_.get(), CURL_WAIT_POLLIN, 0};
    curl_multi_poll(multi_, &wake, 1, kPollMilliseconds, nullptr);
    uint64_t count = 0;
    // Fails only when another read cleared the counter first.
    if (wake.revents && read(wakeFd_.get(), &count, sizeof count) < 0) return;
  }

  // Lines up queued requests and carries out queued cancels, in the order
  // they were asked for: every request first, as a cancel only follows its
  // request, then the oldest cancels, a pass's share of them or, once the
  // service is stopping, all. False once the service is stopping.
  bool takeQueuedWork() {
    std::vector<std::unique_ptr<CurlTransfer>> incoming;
    std::vector<Cancel> cancels;
    bool stopping = false;
    {
      MutexLock lock(mutex_);
      incoming.swap(incoming_);
      cancels.swap(cancels_);
      stopping = stopping_;
      wakePending_ = false;
    }
    for (auto& transfer : incoming) {
      auto& origin = origins_[originNames_.of(transfer->url())];
      const auto id = transfer->id();
      origin.waiting.emplace(id, std::move(transfer));
    }
    std::move(cancels.begin(), cancels.end(), std::back_inserter(cancelBacklog_));
    for (size_t n = 0; !cancelBacklog_.empty() && (stopping || n < kCancelsPerPass); ++n) {
      auto [id, done] = std::move(cancelBacklog_.front());
      cancelBacklog_.pop_front();
      cancel(id, done);
    }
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
    // Sending it now would only delay the requests behind it.
    if (transfer->abandoned()) return transfer->fail(cancelled("Request was cancelled"));
    CURL* reused = nullptr;
    if (!idleHandles_.empty()) {
      reused = idleHandles_.back();
      idleHandles_.pop_back();
    }
    if (auto error = transfer->prepare(reused)) return transfer->fail(std::move(*error));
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

  // Answers the requests curl has finished; true when there were any.
  bool finishCompleted() {
    bool finishedAny = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode result = message->data.result;
      CurlTransfer* finished = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &finished);
      if (auto transfer = take(finished->id())) {
        transfer->complete(result);
        keepIdle(transfer->releaseHandle());
        finishedAny = true;
      }
    }
    return finishedAny;
  }

  // Resetting keeps the handle's share of curl's caches, not its settings.
  void keepIdle(CURL* handle) {
    if (idleHandles_.size() >= kIdleHandles) return curl_easy_cleanup(handle);
    curl_easy_reset(handle);
    idleHandles_.push_back(handle);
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

  Mutex mutex_;
  std::vector<std::unique_ptr<CurlTransfer>> incoming_ LUMORA_GUARDED_BY(mutex_);
  std::vector<Cancel> cancels_ LUMORA_GUARDED_BY(mutex_);
  bool stopping_ LUMORA_GUARDED_BY(mutex_) = false;
  bool wakePending_ LUMORA_GUARDED_BY(mutex_) = false;
  // Wakes the network thread; curl's own wake-up when it could not be made.
  UniqueFd wakeFd_;

  // Touched by the network thread only. An origin stays while it has
  // requests, so the running ones may point at it.
  std::unordered_map<uint64_t, Running> active_;
  std::unordered_map<std::string, Origin> origins_;
  std::deque<Cancel> cancelBacklog_;
  CurlOrigins originNames_;
  std::vector<CURL*> idleHandles_;

  std::thread thread_;
};

// Stops the network thread during static destruction, while what callbacks
// may still use is alive, even when someone else still holds the service.
struct StopAtExit {
  CurlHttpService* service;
  ~StopAtExit() { service->stop(); }
};

}  // namespace

std::shared_ptr<HttpService> HttpServiceFactory::getInstance() {
  // Never destroyed: a thread still starting an engine while another calls
  // exit() may ask for it after the exit's destructors ran.
  static const auto* const service =
      new std::shared_ptr<CurlHttpService>(std::make_shared<CurlHttpService>());
  static const StopAtExit stop{service->get()};
  return *service;
}

}  // namespace lumora::common
