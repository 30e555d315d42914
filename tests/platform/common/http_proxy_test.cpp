// Requests and the user's proxy settings: plain http to this machine never
// goes through a proxy, https keeps following them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumora/platform/common/http_service.hpp"
#include "tests/platform/common/http_exchange.hpp"
#include "tests/support/loopback_server.hpp"

namespace lumora::common {
namespace {

using test::Exchange;
using test::LoopbackServer;

// A loopback socket standing in for a proxy: it counts the connections it
// gets and closes each at once, so a request sent through it fails.
class ProxyStandIn {
 public:
  ProxyStandIn() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("proxy stand-in: no loopback socket");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stopping_) {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;
        ::close(client);
      }
    });
  }

  ~ProxyStandIn() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
    thread_.join();
    ::close(fd_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  int fd_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Sets (or, with nothing, removes) environment variables for one test and
// puts back what was there. Only while no request is on the wire: the
// network thread reads them when it connects.
class ScopedEnvironment {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = ::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    apply(name, value);
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      apply(it->first, it->second);
  }

 private:
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(HttpProxyTest, PlainHttpToThisMachineSkipsTheProxyHttpsFollowsIt) {
  LoopbackServer server;
  ProxyStandIn proxy;
  ScopedEnvironment environment;
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    environment.set(name, proxy.url());
  }
  environment.set("no_proxy", std::nullopt);
  environment.set("NO_PROXY", std::nullopt);
  const std::string port = std::to_string(server.port());

  struct Case {
    std::string url;
    bool proxied;
    bool reachesServer;
  };
  // Alternating, so a reused connection handle carries no proxy choice over.
  const Case cases[] = {
      {"http://127.0.0.1:" + port + "/a", false, true},
      {"https://127.0.0.1:" + port + "/b", true, false},
      {"http://localhost:" + port + "/c", false, true},
      {"https://localhost:" + port + "/d", true, false},
      {"HTTP://127.0.0.1:" + port + "/e", false, true},
      {"http://127.1:" + port + "/f", false, true},
      // Nothing listens there: the request fails, but on this machine.
      {"http://[::1]:" + port + "/g", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const int proxiedBefore = proxy.connections();
    const size_t servedBefore = server.received().size();
    HttpRequest request;
    request.url = c.url;
    const auto answer = Exchange(request).wait();

    EXPECT_EQ(proxy.connections() - proxiedBefore, c.proxied ? 1 : 0);
    EXPECT_EQ(server.received().size() - servedBefore, c.reachesServer ? 1u : 0u);
    EXPECT_EQ(answer.response.hasValue(), c.reachesServer);
  }
}

}  // namespace
}  // namespace lumora::common
