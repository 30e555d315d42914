// A plain-HTTP server on 127.0.0.1 for tests: it records every request it
// receives and answers each through a handler the test gives.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumora::test {

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string target;        // path and query as sent, escapes and all
  httplib::Params query;     // decoded names and values
  httplib::Headers headers;  // as the client sent them; names compare case-insensitively
  std::string body;

  // The header's first value; empty when it was not sent.
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  enum class Connections {
    // Each answer ends its connection, so the server stops at once and no
    // client ever reuses a connection the server is about to drop.
    CloseAfterEachAnswer,
    // Connections stay open between requests (for benchmarks); stopping waits
    // up to a second for a connection the client keeps idle.
    KeepAlive,
  };

  // Without a handler every request is answered with an empty 200.
  explicit LoopbackServer(Handler handler = {},
                          Connections connections = Connections::CloseAfterEachAnswer)
      : handler_(std::move(handler)) {
    const Handler serve = [this](const httplib::Request& request, httplib::Response& response) {
      record(request);
      if (handler_) handler_(request, response);
    };
    server_.Get(".*", serve).Post(".*", serve).Put(".*", serve).Patch(".*", serve);
    server_.Delete(".*", serve).Options(".*", serve);
    // Answers go out in several writes; without this each waits for the
    // client's delayed acknowledgement.
    server_.set_tcp_nodelay(true);
    if (connections == Connections::CloseAfterEachAnswer) {
      server_.set_keep_alive_max_count(1);
    } else {
      server_.set_keep_alive_max_count(std::numeric_limits<size_t>::max());
      server_.set_keep_alive_timeout(1);
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: no free port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing to a server that has not started listening yet.
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }

  // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
  std::string url(std::string_view pathAndQuery = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
  }

  std::vector<ReceivedRequest> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // Blocks until at least `count` requests have arrived; false when `timeout`
  // passes first.
  bool waitForRequests(size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
  }

 private:
  void record(const httplib::Request& request) {
    ReceivedRequest entry{request.method, request.path,    request.target,
                          request.params, request.headers, request.body};
    // The server adds these itself; they were not sent.
    for (const char* own : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
      entry.headers.erase(own);
    }
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(entry));
    arrived_.notify_all();
  }

  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<ReceivedRequest> received_;
};

}  // namespace lumora::test
