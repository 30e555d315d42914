/*
 * Tests for the HTTP service, run against loopback servers and hand-driven raw sockets. Each test
 * sends requests through `Exchange`, which keeps every answer and the thread it came on. It then
 * compares what the server received with what the caller got back. The tests cover methods,
 * headers, bodies, status codes, each kind of failure, the response size cap, cancelling,
 * concurrent senders, handlers that request again or throw, a storm of cancels and shutdown with
 * requests still pending. `drainServiceThread` runs before answer counts are checked, so a late
 * second answer would already have been delivered and would show.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lumora/platform/common/http_service.hpp"
#include "tests/platform/common/http_exchange.hpp"
#include "tests/support/loopback_server.hpp"

namespace lumora::common {
namespace {

using test::Exchange;
using test::Gate;
using test::LoopbackServer;

// Copies text into a request body; `text` does the reverse, so answer bodies can be compared as
// strings.
std::vector<uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}
std::string text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A request with only its URL set; every other field keeps the `HttpRequest` default.
HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// 50 × 2^20 = 52,428,800 bytes.
constexpr size_t k50MB = 50u << 20;

// Streams `size` bytes of 'x' in chunks, with or without a length up front.
void answerWithBytes(httplib::Response& response, size_t size, bool chunked) {
  // Writes at most 64 KiB starting at `offset` and ends the stream once nothing is left. For a
  // size of 100,000 the calls write 65,536 bytes at offset 0, then 34,464 at offset 65,536, then
  // call `done` at offset 100,000.
  auto provide = [size](size_t offset, httplib::DataSink& sink) {
    static const std::string chunk(64 * 1024, 'x');
    const size_t length = std::min(chunk.size(), size - offset);
    if (length == 0) {
      sink.done();
      return true;
    }
    return sink.write(chunk.data(), length);
  };
  // The chunked provider is given no usable offset, so a shared counter tracks it. The lambda is
  // not mutable, so the counter lives behind a pointer. Clamping the counter to `size` keeps `size
  // - offset` from wrapping.
  if (chunked) {
    auto offset = std::make_shared<size_t>(0);
    response.set_chunked_content_provider("application/octet-stream",
                                          [provide, offset, size](size_t, httplib::DataSink& sink) {
                                            const size_t before = *offset;
                                            *offset = std::min(size, before + 64 * 1024);
                                            return provide(before, sink);
                                          });
  } else {
    // With a known length, httplib sends it up front and passes the offset itself.
    response.set_content_provider(size, "application/octet-stream",
                                  [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                    return provide(offset, sink);
                                  });
  }
}

struct MethodCase {
  const char* name;
  HttpMethod method;
  std::optional<std::string> body;
  const char* expectedMethod;
  // Empty for HEAD, whose answer carries no body.
  const char* expectedAnswerBody;
};

TEST(HttpServiceTest, SendsMethodHeadersAndBodyAsGiven) {
  const MethodCase cases[] = {
      {"GET", HttpMethod::Get, std::nullopt, "GET", "answer"},
      {"HEAD", HttpMethod::Head, std::nullopt, "HEAD", ""},
      {"POST", HttpMethod::Post, std::string(R"({"q":"caf\u00e9"})"), "POST", "answer"},
      {"POST empty body", HttpMethod::Post, std::string(), "POST", "answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so `received()` holds only this case's request.
    LoopbackServer server([](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Answer", "42");
      response.set_content("answer", "text/plain");
    });
    // The server sees the percent-encoded space decoded as "a b".
    HttpRequest request = get(server.url("/search/v1?q=a%20b&limit=3"));
    request.method = c.method;
    request.headers = {{"X-Request-ID", "id-1"}, {"User-Agent", "Tester/1.0"}};
    if (c.body) {
      request.body = bytes(*c.body);
      // Content-Type is set only when there is a body, which is what the check on its presence
      // further down relies on.
      request.headers["Content-Type"] = "application/json";
    }

    const auto answer = Exchange(request).wait();

    // Answers come on the service's own thread, never on the thread that asked.
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    ASSERT_TRUE(answer.response.hasValue()) << answer.response.error().message;
    EXPECT_EQ(answer.response->code, 200);
    EXPECT_EQ(text(answer.response->body), c.expectedAnswerBody);
    // Looked up in lower case: the test expects answer header names in that form.
    EXPECT_EQ(answer.response->headers.at("x-answer"), "42");

    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& got = received[0];
    EXPECT_EQ(got.method, c.expectedMethod);
    EXPECT_EQ(got.path, "/search/v1");
    // `httplib::Params` is ordered by key, so "limit" comes before "q" whatever order the URL
    // used.
    EXPECT_EQ(got.query, (httplib::Params{{"limit", "3"}, {"q", "a b"}}));
    EXPECT_EQ(got.header("X-Request-ID"), "id-1");
    EXPECT_EQ(got.header("User-Agent"), "Tester/1.0");
    EXPECT_EQ(got.headers.contains("Content-Type"), c.body.has_value());
    // An Expect header on a POST would make the server wait before reading the body; none may be
    // sent.
    EXPECT_FALSE(got.headers.contains("Expect"));
    // Covers both no body and an empty body: the server gets "" in each case.
    EXPECT_EQ(got.body, c.body.value_or(""));
  }
}

// Finished requests hand their connection and curl handle on: nothing they
// set (method, body, headers) may reach the requests after them.
TEST(HttpServiceTest, FinishedRequestsLeaveNothingToTheNext) {
  LoopbackServer server([](const httplib::Request&, httplib::Response& response) {
    response.set_content("answer", "text/plain");
  });
  HttpRequest post = get(server.url("/first"));
  post.method = HttpMethod::Post;
  post.body = bytes("payload");
  post.headers = {{"Content-Type", "application/json"}, {"X-Only-First", "1"}};
  HttpRequest head = get(server.url("/second"));
  head.method = HttpMethod::Head;
  // POST, then HEAD, then GET, all to one server, so each request can inherit the previous one's
  // connection and handle.
  const HttpRequest requests[] = {post, head, get(server.url("/third"))};
  const char* const answerBodies[] = {"answer", "", "answer"};

  // Each request is awaited before the next is sent, so the next one starts on a handle the last
  // one has finished with.
  for (size_t i = 0; i < std::size(requests); ++i) {
    const auto answer = Exchange(requests[i]).wait();
    ASSERT_TRUE(answer.response.hasValue()) << answer.response.error().message;
    EXPECT_EQ(text(answer.response->body), answerBodies[i]) << i;
  }

  const auto received = server.received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].body, "payload");
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(received[i].path);
    // The third request is a plain get and must carry neither HEAD nor POST over.
    EXPECT_EQ(received[i].method, i == 1 ? "HEAD" : "GET");
    EXPECT_EQ(received[i].body, "");
    EXPECT_FALSE(received[i].headers.contains("X-Only-First"));
    EXPECT_FALSE(received[i].headers.contains("Content-Type"));
  }
}

TEST(HttpServiceTest, DeliversEveryStatusWithItsBody) {
  // 204 has no body; 302, 401 and 500 are still answers, delivered with their bodies and not
  // turned into errors.
  const std::pair<int, std::string> cases[] = {
      {200, "fine"}, {204, ""}, {302, "moved"}, {401, R"({"message":"no"})"}, {500, "broken"}};
  for (const auto& [status, body] : cases) {
    SCOPED_TRACE(status);
    LoopbackServer server(
        [status = status, body = body](const httplib::Request&, httplib::Response& response) {
          response.status = status;
          // Redirects are answers, not followed.
          if (status == 302) response.set_header("Location", "/elsewhere");
          if (!body.empty()) response.set_content(body, "text/plain");
        });

    const auto answer = Exchange(get(server.url("/"))).wait();

    ASSERT_TRUE(answer.response.hasValue()) << answer.response.error().message;
    EXPECT_EQ(answer.response->code, status);
    EXPECT_EQ(text(answer.response->body), body);
    // One request only: had the 302 been followed, the server would also have received
    // "/elsewhere".
    EXPECT_EQ(server.received().size(), 1u);
  }
}

// A listening socket on 127.0.0.1 that the test reads and answers by hand;
// connections wait in its backlog until accepted.
class RawListener {
 public:
  // Binding to port 0 lets the kernel pick a free port, which `getsockname` then reads back.
  RawListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("no listening socket");
    }
    port_ = ntohs(address.sin_port);
  }
  ~RawListener() { close(fd_); }
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Blocks until a client connects; up to 4 connections wait in the backlog until then.
  int accept() const { return ::accept(fd_, nullptr, nullptr); }

 private:
  // Initialised before the constructor body runs; if the socket call fails, `bind` fails and the
  // constructor throws.
  int fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
};

// The request head as it went on the wire: httplib drops headers whose value
// is empty.
std::string requestHeadOnTheWire(HttpRequest request) {
  // Only the head is read; any body after the blank line is left unread.
  RawListener listener;
  request.url = listener.url();
  Exchange exchange(std::move(request));

  const int connection = listener.accept();
  std::string head;
  char buffer[4096];
  // Reads until the blank line that ends the head. A closed or failed socket stops the loop with
  // whatever has arrived.
  while (head.find("\r\n\r\n") == std::string::npos) {
    const auto received = recv(connection, buffer, sizeof(buffer), 0);
    if (received <= 0) break;
    head.append(buffer, static_cast<size_t>(received));
  }
  // 204 needs no body, and "Connection: close" keeps the client from holding the connection open.
  const std::string_view answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(send(connection, answer.data(), answer.size(), 0), static_cast<ssize_t>(answer.size()));
  close(connection);
  // Waiting here makes sure the exchange finished successfully before the head is handed back.
  EXPECT_TRUE(exchange.wait().response.hasValue());
  return head;
}

TEST(HttpServiceTest, SendsHeadersWithEmptyValues) {
  HttpRequest request;
  request.headers = {{"X-Empty", ""}, {"X-Full", "v"}};

  const auto head = requestHeadOnTheWire(request);

  // No space after the colon: the empty value goes out as "X-Empty:" followed by CRLF.
  EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Full: v\r\n"), std::string::npos) << head;
}

// `serve` runs inside the server handler when it is set; `shape` edits the request before it is
// sent. Either may be empty.
struct FailureCase {
  const char* name;
  // Answers the request; may wait on the gate, which opens when the case ends.
  std::function<void(Gate&, httplib::Response&)> serve;
  std::function<void(HttpRequest&, const LoopbackServer&)> shape;
  HttpRequestErrorType expected;
};

TEST(HttpServiceTest, ReportsEachKindOfFailure) {
  const FailureCase cases[] = {
      {"server slower than the timeout", [](Gate& gate, httplib::Response&) { gate.wait(); },
       // Long enough for a loaded machine to deliver the request first.
       [](HttpRequest& request, const LoopbackServer&) {
         // The handler holds on the gate until the case ends, so only the 1 s timeout can finish
         // this request.
         request.timeout = std::chrono::milliseconds(1000);
       },
       HttpRequestErrorType::RequestTimedOut},
      {"connection closed mid-answer",
       [](Gate&, httplib::Response& response) {
         // Promises 1000 bytes, writes 10 and returns false, so httplib drops the connection
         // partway through the body.
         response.set_content_provider(1000, "text/plain",
                                       [](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write("0123456789", 10);
                                         return false;
                                       });
       },
       {},
       HttpRequestErrorType::ConnectionError},
      {"refused connection",
       {},
       [](HttpRequest& request, const LoopbackServer&) {
         // The temporary server is gone by the end of this line; the test relies on nothing
         // listening on its port afterwards.
         const auto closedPort = LoopbackServer().port();
         request.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
       },
       HttpRequestErrorType::ConnectionError},
      {"malformed URL",
       {},
       [](HttpRequest& request, const LoopbackServer&) { request.url = "http://[::1/x"; },
       HttpRequestErrorType::OtherError},
      {"TLS to a plain HTTP server",
       {},
       [](HttpRequest& request, const LoopbackServer& server) {
         // A TLS handshake with a plain HTTP server fails before any request reaches the handler.
         request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
       },
       HttpRequestErrorType::SSLError},
      {"empty URL",
       {},
       [](HttpRequest& request, const LoopbackServer&) { request.url = ""; },
       HttpRequestErrorType::OtherError},
      {"scheme other than http",
       {},
       [](HttpRequest& request, const LoopbackServer& server) {
         request.url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/";
       },
       HttpRequestErrorType::OtherError},
      {"header value with a line break",
       {},
       [](HttpRequest& request, const LoopbackServer&) {
         // A line break in a value must be refused, not written out as a second header.
         request.headers["X-Session"] = "abc\r\nX-Injected: 1";
       },
       HttpRequestErrorType::OtherError},
      {"header name with a colon",
       {},
       [](HttpRequest& request, const LoopbackServer&) { request.headers["X-A: b"] = "c"; },
       HttpRequestErrorType::OtherError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gate gate;
    // `gate` is declared before `server`, so the server, whose handler may be waiting on the gate,
    // is destroyed first.
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
      if (c.serve) c.serve(gate, response);
    });
    HttpRequest request = get(server.url("/"));
    if (c.shape) c.shape(request, server);

    const auto answer = Exchange(request).wait();
    // Opened only after the answer, so a slow handler cannot answer before the timeout; opening it
    // then lets the server shut down.
    gate.open();

    ASSERT_FALSE(answer.response.hasValue());
    EXPECT_EQ(answer.response.error().type, c.expected) << answer.response.error().message;
    EXPECT_FALSE(answer.response.error().message.empty());
    // Only the cases that serve get as far as the handler, once each; the rest fail before any
    // request reaches it.
    EXPECT_EQ(server.received().size(), c.serve ? 1u : 0u);
  }
}

struct SizeCase {
  const char* name;
  size_t bodySize;
  std::optional<size_t> cap;
  bool chunked;
  bool fits;
};

TEST(HttpServiceTest, AnswersLargerThanTheCapFailWithRangeError) {
  // 10 bytes fit a cap of 10 and 11 do not, whether or not the length comes up front. 50 MB is
  // over the default cap.
  const SizeCase cases[] = {
      {"50 MB with length, default cap", k50MB, std::nullopt, false, false},
      {"50 MB chunked, default cap", k50MB, std::nullopt, true, false},
      {"exactly the cap", 10, 10, true, true},
      {"one byte over the cap", 11, 10, true, false},
      {"one byte over the cap, with length", 11, 10, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
      answerWithBytes(response, c.bodySize, c.chunked);
    });
    HttpRequest request = get(server.url("/big"));
    if (c.cap) request.maxResponseBytes = *c.cap;

    const auto answer = Exchange(request).wait();

    if (c.fits) {
      ASSERT_TRUE(answer.response.hasValue()) << answer.response.error().message;
      EXPECT_EQ(answer.response->body.size(), c.bodySize);
    } else {
      ASSERT_FALSE(answer.response.hasValue());
      EXPECT_EQ(answer.response.error().type, HttpRequestErrorType::RangeError);
    }
  }
}

// `waitForRequests(1)` makes sure the server already holds the request, so the cancel hits a
// transfer in progress.
TEST(HttpServiceTest, CancelEndsAPendingRequestWithOneCancelledAnswer) {
  Gate gate;
  LoopbackServer server([&](const httplib::Request&, httplib::Response& response) {
    gate.wait();
    response.set_content("late", "text/plain");
  });
  Exchange exchange(get(server.url("/slow")));
  ASSERT_TRUE(server.waitForRequests(1));

  // `true` means the request was still pending when cancelled.
  EXPECT_EQ(test::cancelAndWait(exchange.id()), true);
  const auto answer = exchange.wait();
  // The gate opens only after the cancelled answer, so the late reply reaches the service after
  // the cancel. Draining lets any second answer arrive before the count is checked.
  gate.open();
  test::drainServiceThread();

  ASSERT_FALSE(answer.response.hasValue());
  EXPECT_EQ(answer.response.error().type, HttpRequestErrorType::RequestCancelled);
  EXPECT_EQ(exchange.answerCount(), 1u);
}

TEST(HttpServiceTest, CancelOfAFinishedOrUnknownRequestChangesNothing) {
  LoopbackServer server;
  Exchange exchange(get(server.url("/")));
  ASSERT_TRUE(exchange.wait().response.hasValue());

  // A request that is already finished is not pending, and an id never issued is not either;
  // neither adds an answer.
  EXPECT_EQ(test::cancelAndWait(exchange.id()), false);
  EXPECT_EQ(test::cancelAndWait(exchange.id() + 1'000'000), false);
  test::drainServiceThread();

  EXPECT_EQ(exchange.answerCount(), 1u);
}

// 4 senders send 25 requests each. Each sender writes only its own slots, and joining the senders
// makes those writes visible before they are read.
TEST(HttpServiceTest, ConcurrentRequestsAreEachAnsweredOnceWithTheirOwnAnswer) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 25;
  LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.get_param_value("n"), "text/plain");
  });
  std::vector<std::unique_ptr<Exchange>> exchanges(kThreads * kPerThread);
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
        exchanges[i] = std::make_unique<Exchange>(get(server.url("/?n=" + std::to_string(i))));
      }
    });
  }
  for (auto& sender : senders)
    sender.join();

  std::set<uint64_t> ids;
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const auto answer = exchanges[i]->wait();
    ASSERT_TRUE(answer.response.hasValue()) << answer.response.error().message;
    // The server echoes `n`, so an answer delivered to the wrong request shows up as a mismatched
    // body.
    EXPECT_EQ(text(answer.response->body), std::to_string(i));
    ids.insert(exchanges[i]->id());
  }
  test::drainServiceThread();
  // 100 distinct ids: no two requests share one.
  EXPECT_EQ(ids.size(), exchanges.size());
  for (const auto& exchange : exchanges)
    EXPECT_EQ(exchange->answerCount(), 1u);
}

TEST(HttpServiceTest, AnswerHandlersMayRequestAgainAndMayThrow) {
  LoopbackServer server;
  auto service = HttpServiceFactory::getInstance();
  // Shared with the handler, which stores the chained exchange there for the test to read.
  auto second = std::make_shared<std::unique_ptr<Exchange>>();
  std::atomic<bool> chained{false};
  Gate started;

  // The handler sends a new request from inside an answer and then throws; the service must
  // survive both.
  service->request(get(server.url("/first")), [&, second, url = server.url("/second")](auto) {
    *second = std::make_unique<Exchange>(get(url));
    chained = true;
    started.open();
    throw std::runtime_error("handler failure");
  });
  started.wait();

  ASSERT_TRUE(chained);
  EXPECT_TRUE((*second)->wait().response.hasValue());
  // A third request still being answered shows the throw did not stop the service.
  EXPECT_TRUE(Exchange(get(server.url("/third"))).wait().response.hasValue());
}

// A storm of searches from several threads, nearly all dropped again, as
// fast typing makes them: cancels must not hold up the transfers on the wire.
// The server goes on receiving requests throughout, and every request is
// answered once, long before its own timeout could end it.
TEST(HttpServiceTest, RequestsKeepFlowingUnderAStormOfCancels) {
  using Clock = std::chrono::steady_clock;
  // 4 × 30,000 is only an upper bound: sending stops after `kSendingTime`. One request in 64 is
  // never cancelled and has to finish.
  constexpr int kThreads = 4;
  constexpr int kPerThread = 30000;
  constexpr int kRunOneIn = 64;
  // A stall lasts until the storm ends or requests time out, so the storm
  // outlasts the longest silence allowed; gaps of a second or two are a
  // loaded machine under the thread checker.
  constexpr auto kSendingTime = std::chrono::seconds(6);
  constexpr auto kAnswerTime = std::chrono::seconds(20);
  constexpr auto kLongestSilence = std::chrono::seconds(5);

  std::mutex arrivalsMutex;
  std::vector<Clock::time_point> arrivals;
  LoopbackServer server([&](const httplib::Request&, httplib::Response&) {
    std::lock_guard lock(arrivalsMutex);
    arrivals.push_back(Clock::now());
  });
  auto service = HttpServiceFactory::getInstance();
  // The server library sets itself up on its first request in a way the
  // thread checker cannot follow; one answer first keeps that out of the storm.
  ASSERT_TRUE(Exchange(get(server.url("/"))).wait().response.hasValue());
  {
    std::lock_guard lock(arrivalsMutex);
    arrivals.clear();
  }

  struct Tally {
    std::atomic<int> answers{0};
    std::atomic<bool> cancelled{false};
  };
  // Shared with the answer handlers, which may outlive a failed test.
  struct Counts {
    // One tally per request number. Its answer handler writes it, and the cancel callback reads
    // it.
    std::vector<Tally> tallies = std::vector<Tally>(kThreads * kPerThread);
    std::atomic<int> sent{0}, cancels{0}, answered{0}, misreportedCancels{0};
  };
  auto counts = std::make_shared<Counts>();
  const auto start = Clock::now();
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      std::minstd_rand random(t + 1);
      std::vector<std::pair<int, uint64_t>> open;  // request number, id
      auto cancelRandomOpen = [&] {
        // Swapping a random entry to the back and popping it removes it in constant time.
        std::swap(open[random() % open.size()], open.back());
        const int i = open.back().first;
        const uint64_t id = open.back().second;
        open.pop_back();
        ++counts->cancels;
        service->cancelRequest(id, [counts, i](bool pending) {
          // Relies on a cancelled request's answer being delivered before its cancel callback
          // runs: `pending` must match whether the answer said cancelled.
          if (pending != counts->tallies[i].cancelled) ++counts->misreportedCancels;
        });
      };
      for (int i = t * kPerThread; i < (t + 1) * kPerThread; ++i) {
        if (Clock::now() - start > kSendingTime) break;
        HttpRequest request = get(server.url("/?n=" + std::to_string(i)));
        // A stall must show as one, not end in timeouts.
        request.timeout = request.connectTimeout = std::chrono::seconds(60);
        const auto id = service->request(std::move(request), [counts, i](HttpResponse response) {
          auto& tally = counts->tallies[i];
          tally.cancelled =
              !response && response.error().type == HttpRequestErrorType::RequestCancelled;
          ++tally.answers;
          ++counts->answered;
        });
        ++counts->sent;
        // Entries left out of `open` are never cancelled.
        if (random() % kRunOneIn != 0) open.emplace_back(i, id);
        // Every fourth search drops an earlier one still open, wherever it is
        // by now; the sender going away drops the rest.
        if (i % 4 == 0 && !open.empty()) cancelRandomOpen();
      }
      while (!open.empty())
        cancelRandomOpen();
    });
  }
  for (auto& sender : senders)
    sender.join();
  const int sent = counts->sent;
  // Polls until every request sent has an answer, or until 26 s have passed since the start.
  while (counts->answered < sent && Clock::now() - start < kSendingTime + kAnswerTime)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  test::drainServiceThread();

  // Silences are measured from the start and between arrivals; time after the last arrival is not
  // counted.
  auto longestSilence = Clock::duration::zero();
  size_t received = 0;
  {
    std::lock_guard lock(arrivalsMutex);
    received = arrivals.size();
    auto previous = start;
    for (const auto arrival : arrivals) {
      longestSilence = std::max(longestSilence, arrival - previous);
      previous = arrival;
    }
  }
  const auto ms = [](Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  const auto figures = std::to_string(sent) + " sent, " + std::to_string(counts->cancels) +
                       " cancelled, " + std::to_string(counts->answered) + " answered, " +
                       std::to_string(received) + " received by the server, in " +
                       ms(Clock::now() - start) + " ms; longest silence " + ms(longestSilence) +
                       " ms";
  RecordProperty("figures", figures);
  SCOPED_TRACE(figures);

  EXPECT_LT(longestSilence, kLongestSilence);
  // Every request that was not cancelled must reach the server; cancelled ones may or may not.
  EXPECT_GE(received, static_cast<size_t>(sent - counts->cancels));
  // Stops here when answers are missing, since the per-request tally below would be meaningless
  // then.
  ASSERT_EQ(counts->answered, sent);
  // As many answers as requests and none answered twice: each once.
  EXPECT_EQ(std::count_if(counts->tallies.begin(), counts->tallies.end(),
                          [](const Tally& tally) { return tally.answers > 1; }),
            0);
  EXPECT_EQ(counts->misreportedCancels, 0);
}

TEST(HttpServiceDeathTest, PendingRequestsAreAnsweredAsCancelledAtExit) {
  // "threadsafe" re-runs the test binary for the child, which matters because the service runs its
  // own threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RawListener neverAnswers;
        HttpServiceFactory::getInstance()->request(get(neverAnswers.url()), [](HttpResponse r) {
          // The request sits unanswered in the listener's backlog, so only the shutdown that
          // `exit` starts can answer it. It must answer as cancelled, and stderr is matched
          // against that text.
          std::fprintf(stderr, "answered: %s\n",
                       !r && r.error().type == HttpRequestErrorType::RequestCancelled ? "cancelled"
                                                                                      : "other");
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "answered: cancelled");
}

}  // namespace
}  // namespace lumora::common
