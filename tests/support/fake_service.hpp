// A loopback stand-in for the web search service: answers each request with
// the first route whose path prefix matches, and records what it received.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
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

 private:
  std::vector<Route> routes_;
  LoopbackServer server_;
};

}  // namespace lumora::test
