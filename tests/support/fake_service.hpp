// A loopback stand-in for the web search service: answers each request with
// the first route whose path prefix matches, and records what it received.
#pragma once

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/loopback_server.hpp"

namespace lumora::test {

inline std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(LUMORA_FIXTURES_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Route {
  std::string pathPrefix;
  int status = 200;
  std::string body;
};

class FakeService {
 public:
  explicit FakeService(std::vector<Route> routes)
      : routes_(std::move(routes)), server_([this](const auto& request, auto& response) {
          std::this_thread::sleep_for(delayFor(request.path));
          for (const auto& route : routes_) {
            if (request.path.starts_with(route.pathPrefix)) {
              response.status = route.status;
              response.set_content(route.body, "application/json");
              return;
            }
          }
          response.status = 404;
        }) {}

  std::string baseUrl() const { return server_.url(""); }
  LoopbackServer& server() { return server_; }

  // Holds back the answers to paths starting with `pathPrefix` by `delay`
  // from now on (zero: no longer), so a test chooses which answer comes last.
  void delay(const std::string& pathPrefix, std::chrono::milliseconds delay) {
    std::lock_guard lock(delaysMutex_);
    std::erase_if(delays_, [&](const auto& entry) { return entry.first == pathPrefix; });
    if (delay.count() > 0) delays_.emplace_back(pathPrefix, delay);
  }

 private:
  std::chrono::milliseconds delayFor(const std::string& path) {
    std::lock_guard lock(delaysMutex_);
    for (const auto& [prefix, delay] : delays_)
      if (path.starts_with(prefix)) return delay;
    return {};
  }

  std::vector<Route> routes_;
  std::mutex delaysMutex_;
  std::vector<std::pair<std::string, std::chrono::milliseconds>> delays_;
  LoopbackServer server_;
};

}  // namespace lumora::test
