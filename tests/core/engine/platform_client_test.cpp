/*
 * Drives PlatformClient's HTTP requests against a loopback server. It checks what goes out
 * (method, headers, body) and how statuses, bodies and transport failures become the answer.
 * Fixture tests send log output into a list, so TearDown can check that no line carries the access
 * token. Requests go through exchange, which blocks until the client's callback has run on the
 * fixture's scheduler. Plain tests cover how request error types map to engine errors and when
 * CommonPlatformClient records telemetry events.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "lumora/model/common_platform_client.hpp"
#include "lumora/platform/common/events_service.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "tests/support/loopback_server.hpp"

namespace lumora::search {
namespace {

using test::LoopbackServer;

// The token given to every fixture client. Some URLs append it, and neither their errors nor any
// log line may contain it.
constexpr const char* kToken = "pk.secret-token-123";

class PlatformClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink can be called from the client's threads, so lines are appended under logMutex.
    common::Log::setSink([this](common::LoggingLevel, const std::string&, const std::string& line) {
      std::lock_guard lock(logMutex);
      logLines.push_back(line);
    });
  }
  void TearDown() override {
    // The sink is removed before the scan, so no line is appended while the list is read.
    common::Log::setSink({});
    for (const auto& line : logLines)
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  }

  std::shared_ptr<common::Scheduler> scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);

  std::shared_ptr<PlatformClient> makeClient(std::optional<std::string> userAgent = "agent/1.0") {
    // The user agent defaults to a fixed text that one test looks for in the headers; passing
    // nullopt leaves it out.
    return PlatformClient::getOrCreate(EngineOptions{kToken, {}, {}, userAgent, {}}, scheduler);
  }

  // Sends one request and waits for its answer, checking it runs on the scheduler.
  Expected<std::string> exchange(PlatformClient& client, const std::string& url,
                                 std::optional<std::vector<uint8_t>> body = {}) {
    std::promise<Expected<std::string>> answer;
    // The lambda holds answer by reference, which stays valid because this function blocks on the
    // future until the callback has run.
    client.httpRequest(url, std::move(body), "session-1", [&](Expected<std::string> result) {
      EXPECT_EQ(common::Scheduler::GetCurrent(), scheduler);
      answer.set_value(std::move(result));
    });
    return answer.get_future().get();
  }

  std::mutex logMutex;
  std::vector<std::string> logLines;
};

Error errorOf(const Expected<std::string>& answer) {
  EXPECT_FALSE(answer.hasValue());
  return answer.hasValue() ? Error{} : answer.error();
}

TEST_F(PlatformClientTest, GetCarriesExactlyTheRequestHeaders) {
  LoopbackServer server(
      [](const auto&, auto& response) { response.set_content("ok", "text/plain"); });
  auto client = makeClient();
  auto answer = exchange(*client, server.url("/path?q=1"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "ok");
  exchange(*client, server.url("/path?q=1"));

  auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  const auto& first = received[0];
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.path, "/path");
  EXPECT_EQ(first.header("X-LRA-SEARCH-SID"), "session-1");
  EXPECT_EQ(first.header("User-Agent"), "agent/1.0");
  EXPECT_FALSE(first.headers.count("Content-Type"));
  // 36 characters is the length of a UUID in its hyphenated text form.
  EXPECT_EQ(first.header("X-Request-ID").size(), 36u);
  EXPECT_NE(first.header("X-Request-ID"), received[1].header("X-Request-ID"));
}

TEST_F(PlatformClientTest, BodyMakesAPostEvenWhenEmpty) {
  LoopbackServer server;
  auto client = makeClient();
  exchange(*client, server.url("/a"), std::vector<uint8_t>{'{', '}'});
  // An empty but present body still makes a POST with a JSON content type. The method follows
  // whether the optional is set, not the body's size.
  exchange(*client, server.url("/b"), std::vector<uint8_t>{});
  auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  for (const auto& request : received) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
  }
  EXPECT_EQ(received[0].body, "{}");
  EXPECT_EQ(received[1].body, "");
}

TEST_F(PlatformClientTest, NoUserAgentHeaderWithoutUserAgent) {
  LoopbackServer server;
  auto client = makeClient(std::nullopt);
  exchange(*client, server.url());
  auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  // The transport may name itself, but never with the engine's text.
  EXPECT_NE(received[0].header("User-Agent"), "agent/1.0");
  EXPECT_EQ(received[0].header("X-LRA-SEARCH-SID"), "session-1");
}

TEST_F(PlatformClientTest, StatusAndBodyBecomeTheAnswer) {
  struct Case {
    int status;
    std::string body;
    Expected<std::string> expected;
  };
  // A JSON body whose only member is a string message gives that string as the error text. These
  // two bodies have another shape, so they come back whole.
  const std::string twoMembers = R"({"message":"bad","code":1})";
  const std::string numericMessage = R"({"message":5})";
  const std::string replacement = "\xEF\xBF\xBD";
  // Statuses 200, 204 and 299 answer with the body. 302, 401, 404 and 500 give an HttpError with
  // the status and either the message or the whole body.
  const std::vector<Case> cases = {
      {200, "hello", std::string("hello")},
      {204, "", std::string("")},
      {299, "edge", std::string("edge")},
      {401, R"({"message":"Not Authorized - Invalid Token"})",
       makeError(HttpError{401, "Not Authorized - Invalid Token"})},
      {401, twoMembers, makeError(HttpError{401, twoMembers})},
      {401, numericMessage, makeError(HttpError{401, numericMessage})},
      {404, "", makeError(HttpError{404, ""})},
      {500, "plain failure", makeError(HttpError{500, "plain failure"})},
      {302, "moved", makeError(HttpError{302, "moved"})},
      // Bytes that are not UTF-8 become U+FFFD, in a message and in a whole body.
      {401, "{\"message\": \"bad \xff\xfe token \xc0\xaf\"}",
       makeError(HttpError{
           401, "bad " + replacement + replacement + " token " + replacement + replacement})},
      {500, "cut \xe2\x82", makeError(HttpError{500, "cut " + replacement})},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&](const auto&, auto& response) {
      response.status = c.status;
      // An empty body sets no content, so the 204 and 404 cases answer with no body at all.
      if (!c.body.empty()) response.set_content(c.body, "application/json");
    });
    auto client = makeClient();
    EXPECT_EQ(exchange(*client, server.url()), c.expected) << c.status << " " << c.body;
  }
}

TEST_F(PlatformClientTest, TransportFailuresBecomeConnectionErrors) {
  auto client = makeClient();
  // A server is opened and closed at once to find a port that, just after, has no listener, so
  // connecting to it is refused.
  int closedPort = 0;
  {
    LoopbackServer server;
    closedPort = server.port();
  }
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(closedPort) + "/x";
  // Three ways to fail before any answer: a refused connection, a text that is no URL, and an IPv6
  // host whose bracket is never closed.
  for (const std::string& url :
       {refusedUrl, std::string("not a url"), std::string("http://[::1")}) {
    // The token rides in the query string so the next check can show it is kept out of the error
    // message.
    auto error = errorOf(exchange(*client, url + "?access_token=" + kToken));
    ASSERT_TRUE(std::holds_alternative<ConnectionError>(error)) << url;
    EXPECT_EQ(std::get<ConnectionError>(error).message.find(kToken), std::string::npos);
  }
}

TEST_F(PlatformClientTest, CancelInFlightAnswersOnceWithRequestCancelled) {
  // arrived tells the test the request has reached the server's handler. release holds the handler
  // there until the cancel has been answered.
  std::promise<void> arrived;
  std::promise<void> release;
  auto released = release.get_future().share();
  LoopbackServer server([&](const auto&, auto& response) {
    arrived.set_value();
    released.wait();
    response.set_content("late", "text/plain");
  });
  auto client = makeClient();
  std::promise<Expected<std::string>> answer;
  std::atomic<int> calls{0};
  const auto id = client->httpRequest(server.url(), {}, "", [&](Expected<std::string> result) {
    // Only the first answer fulfils the promise, since a second set_value would throw. calls
    // counts every answer, so any extra one shows up in the final check.
    if (++calls == 1) answer.set_value(std::move(result));
  });
  arrived.get_future().wait();
  client->cancelRequest(id);
  auto result = answer.get_future().get();
  // The handler is let go only after the cancelled answer, so the late body could only arrive as a
  // second answer.
  release.set_value();
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<RequestCancelled>(result.error()));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 1);
}

TEST_F(PlatformClientTest, ServerClosingMidAnswerAndOversizedBodiesAreErrors) {
  LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/huge") {
      // 50u << 20 is 52,428,800 bytes, a body the client turns into a ConnectionError.
      response.set_content(std::string(50u << 20, 'x'), "text/plain");
      return;
    }
    // Promise more than is sent, then end the connection.
    response.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("partial", 7);
      return false;
    });
  });
  auto client = makeClient();
  for (const char* path : {"/cut", "/huge"}) {
    auto error = errorOf(exchange(*client, server.url(path)));
    EXPECT_TRUE(std::holds_alternative<ConnectionError>(error)) << path;
  }
}

TEST(HttpAnswer, RequestErrorsAreNamedByType) {
  using Type = common::HttpRequestErrorType;
  // Most types become a ConnectionError whose text is the type's name, plus a colon and the
  // message when there is one; for example, SSLError with bad cert gives SSLError: bad cert.
  // RequestCancelled keeps its own error with the bare message. A value outside the enum gets an
  // empty name, giving : odd.
  const std::vector<std::tuple<Type, std::string, Error>> cases = {
      {Type::ConnectionError, "", ConnectionError{"ConnectionError"}},
      {Type::SSLError, "bad cert", ConnectionError{"SSLError: bad cert"}},
      {Type::RequestCancelled, "stopped", RequestCancelled{"stopped"}},
      {Type::RequestTimedOut, "after 30 s", ConnectionError{"RequestTimedOut: after 30 s"}},
      {Type::RangeError, "", ConnectionError{"RangeError"}},
      {Type::OtherError, "x", ConnectionError{"OtherError: x"}},
      {static_cast<Type>(9), "odd", ConnectionError{": odd"}},
  };
  for (const auto& [type, message, expected] : cases) {
    auto answer = toHttpAnswer(common::makeUnexpected(common::HttpRequestError{type, message}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), expected) << message;
  }
}

TEST(PlatformClientTelemetry, EventsNeedAUserAgent) {
  // The persistent settings outlive any one client, so the events URL key is erased first to start
  // from a known state.
  auto settings =
      common::SettingsServiceFactory::getInstance(common::SettingsServiceStorageType::Persistent);
  settings->erase(std::string(common::kEventsBaseUrlSettingsKey));
  auto scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);

  // Without a user agent, telemetry is off and the events URL is not written to settings. The
  // posts and the log call with an out-of-range level are made anyway, and the last check finds
  // nothing recorded under this token.
  CommonPlatformClient silent("token-a", std::nullopt, "https://events.example.com", scheduler);
  EXPECT_FALSE(silent.telemetryEnabled());
  EXPECT_FALSE(settings->get(std::string(common::kEventsBaseUrlSettingsKey)));
  silent.postEvent(R"({"event":"x"})");
  silent.postDeferredEvent(R"({"event":"x"})", 0);
  silent.log(static_cast<LogLevel>(7), "nothing");

  // With a user agent, the constructor stores the events URL under the settings key, which is
  // erased again once checked.
  CommonPlatformClient loud("token-b", "ua", "https://events.example.com", scheduler);
  EXPECT_TRUE(loud.telemetryEnabled());
  EXPECT_EQ(settings->get(std::string(common::kEventsBaseUrlSettingsKey)),
            feature::value("https://events.example.com"));
  settings->erase(std::string(common::kEventsBaseUrlSettingsKey));
  auto events = common::EventsService::getOrCreate({"token-b", "ua", std::nullopt});
  loud.postEvent(R"({"event":"first"})");
  // A body that is not JSON records nothing, which is why three posts leave two recorded events.
  loud.postEvent("not json");
  // 172800000 ms is 48 hours. A deferred event is recorded as Queued with that deferral, while
  // postEvent records Immediate.
  loud.postDeferredEvent(R"({"event":"second"})", 172800000);
  auto recorded = events->recordedEvents();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].priority, common::EventPriority::Immediate);
  EXPECT_EQ(recorded[0].attributes, (feature::map{{"event", "first"}}));
  EXPECT_EQ(recorded[1].priority, common::EventPriority::Queued);
  ASSERT_TRUE(recorded[1].deferredOptions);
  EXPECT_EQ(recorded[1].deferredOptions->deferral, 172800000u);
  EXPECT_TRUE(
      common::EventsService::getOrCreate({"token-a", "", std::nullopt})->recordedEvents().empty());
}

// An events URL that the events service refuses still replaces the one set
// before (by another engine, say): the client's events are dropped, with one
// line that says why, never sent to a service the client was not given.
TEST_F(PlatformClientTest, EventsForARefusedUrlAreDroppedNotSentToTheUrlSetBefore) {
  const auto settings =
      common::SettingsServiceFactory::getInstance(common::SettingsServiceStorageType::Persistent);
  const std::string key(common::kEventsBaseUrlSettingsKey);
  LoopbackServer earlier;
  settings->set(key, feature::value(earlier.url()));

  // A plain http URL to a host other than this machine, which the events service refuses. The
  // settings key is still overwritten with it.
  CommonPlatformClient client("token-d", "ua", "http://events.example.invalid", scheduler);
  EXPECT_EQ(settings->get(key), feature::value("http://events.example.invalid"));
  client.postEvent(R"({"event":"search.start"})");
  client.postEvent(R"({"event":"search.select"})");
  settings->erase(key);

  // Refused inside each call, so nothing is on its way.
  EXPECT_TRUE(earlier.received().empty());
  std::lock_guard lock(logMutex);
  // Two posts leave a single log line.
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_EQ(logLines[0],
            "Events are dropped: the events URL is refused: plain http goes only to this machine; "
            "to another host it would carry the access token in the clear");
}

}  // namespace
}  // namespace lumora::search
