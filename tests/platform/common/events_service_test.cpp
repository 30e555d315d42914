/*
 * Tests EventsService against a LoopbackServer. Each test installs a log sink that gathers lines
 * under a mutex, and removes the persistent events URL setting afterwards. Each test gets its own
 * service, because the token carries the test name and getOrCreate shares one service per token
 * and user agent. OutcomeSlot receives the sendEvent callback through shared state: now() checks
 * whether the callback has already run, and wait() blocks for up to test::kPatience. The cases
 * cover the POST request format, server refusal, refused or absent URLs, the count and byte bounds
 * on recorded events, and large texts being left out of the record.
 */
#include "lumora/platform/common/events_service.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "tests/platform/common/http_exchange.hpp"
#include "tests/support/loopback_server.hpp"

namespace lumora::common {
namespace {

using test::LoopbackServer;

using Outcome = Expected<void, std::string>;

// Keeps the outcome that a sendEvent callback reports.
class OutcomeSlot {
 public:
  EventsService::Callback callback() {
    // The lambda holds the state through a shared_ptr, so the callback can still run after the
    // slot is gone.
    return [state = state_](Outcome outcome) {
      std::lock_guard lock(state->mutex);
      state->outcome = std::move(outcome);
      state->changed.notify_all();
    };
  }
  std::optional<Outcome> now() const {
    std::lock_guard lock(state_->mutex);
    return state_->outcome;
  }
  Outcome wait() const {
    std::unique_lock lock(state_->mutex);
    // The wait is bounded; if no outcome arrives in time, the error "no outcome" is returned.
    state_->changed.wait_for(lock, test::kPatience, [&] { return state_->outcome.has_value(); });
    return state_->outcome.value_or(makeUnexpected(std::string("no outcome")));
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Outcome> outcome;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class EventsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink is locked because lines can come from the network thread while the test reads them.
    Log::setSink([this](LoggingLevel, const std::string&, const std::string& line) {
      std::lock_guard lock(logMutex_);
      logLines_.push_back(line);
    });
  }
  void TearDown() override {
    // The setting is persistent, so it is erased here to keep the next test from starting with
    // this URL.
    settings()->erase(std::string(kEventsBaseUrlSettingsKey));
    Log::setSink({});
  }

  static std::shared_ptr<SettingsService> settings() {
    return SettingsServiceFactory::getInstance(SettingsServiceStorageType::Persistent);
  }
  static void setEventsUrl(const std::string& url) {
    ASSERT_TRUE(settings()->set(std::string(kEventsBaseUrlSettingsKey), url).hasValue());
  }
  // A service of its own for each test, so recorded events do not mix.
  std::shared_ptr<EventsService> service() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // "&x=1" in the token checks that the server receives it whole as one access_token value, not
    // split into a second parameter.
    return EventsService::getOrCreate(
        {std::string("token ") + info->name() + "&x=1", "Tester/2.0", std::nullopt});
  }
  std::vector<std::string> logLines() {
    std::lock_guard lock(logMutex_);
    return logLines_;
  }

  static Event searchEvent(int n) {
    return {EventPriority::Immediate, feature::map{{"event", "search.start"}, {"n", n}}, {}};
  }

 private:
  std::mutex logMutex_;
  std::vector<std::string> logLines_;
};

TEST_F(EventsServiceTest, PostsEachEventAsAJsonArrayToTheEventsEndpoint) {
  // A base URL with or without a trailing slash must give the same path, /events/v2.
  for (const char* suffix : {"", "/"}) {
    SCOPED_TRACE(std::string("base URL ending in '") + suffix + "'");
    LoopbackServer server;
    setEventsUrl(server.url(suffix));
    const auto events = service();
    OutcomeSlot outcome;

    events->sendEvent(searchEvent(7), outcome.callback());

    // The second wait() returns at once because the outcome is already set.
    EXPECT_TRUE(outcome.wait().hasValue()) << outcome.wait().error();
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& got = received[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/events/v2");
    EXPECT_EQ(got.query,
              (httplib::Params{
                  {"access_token", "token PostsEachEventAsAJsonArrayToTheEventsEndpoint&x=1"}}));
    EXPECT_EQ(got.header("User-Agent"), "Tester/2.0");
    EXPECT_EQ(got.header("Content-Type"), "application/json");
    EXPECT_EQ(got.body, R"([{"event":"search.start","n":7}])");
  }
  // No log line may contain the access token.
  for (const auto& line : logLines())
    EXPECT_EQ(line.find("token"), std::string::npos) << line;
}

TEST_F(EventsServiceTest, ServerRefusalReachesTheCallback) {
  LoopbackServer server(
      [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  setEventsUrl(server.url());
  OutcomeSlot outcome;

  service()->sendEvent(searchEvent(1), outcome.callback());

  const auto result = outcome.wait();
  ASSERT_FALSE(result.hasValue());
  // The error text carries the server's 500 status.
  EXPECT_NE(result.error().find("500"), std::string::npos) << result.error();
}

TEST_F(EventsServiceTest, WithoutAnAllowedUrlNothingIsSentButEventsAreRecorded) {
  // Were any of these contacted, the .invalid host would fail to resolve and
  // the callback would come later, from the network thread.
  const std::optional<std::string> urls[] = {std::nullopt, "", "http://example.invalid",
                                             "ftp://example.invalid/x",
                                             "http://example.invalid.127.0.0.1/"};
  for (const auto& url : urls) {
    SCOPED_TRACE(url.value_or("(none)"));
    if (url) setEventsUrl(*url);
    const auto events = service();
    // Every pass uses the same service, since the test name and token stay the same, so recorded
    // events add up and the count is taken relative to before.
    const auto before = events->recordedEvents().size();
    OutcomeSlot first;
    OutcomeSlot second;

    events->sendEvent(searchEvent(1), first.callback());
    events->sendEvent(searchEvent(2), second.callback());

    // The callbacks have run by the time sendEvent returns, so now() already holds an outcome and
    // no network attempt was made.
    ASSERT_TRUE(first.now().has_value());
    ASSERT_TRUE(second.now().has_value());
    ASSERT_FALSE(first.now()->hasValue());
    // The "refused" text is expected only when a non-empty URL was set; the nullopt and empty
    // passes fail with some other error.
    EXPECT_EQ(first.now()->error().starts_with("Event not sent: the events URL is refused: "),
              url && !url->empty())
        << first.now()->error();
    EXPECT_EQ(events->recordedEvents().size(), before + 2);
  }
  const auto lines = logLines();
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("example.invalid"), std::string::npos) << line;
  }
  // One warning per rejected value, not one per event.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(EventsServiceTest, KeepsOnlyTheLatestEvents) {
  const auto events = service();
  const int total = EventsService::kRecordedEventsLimit + 5;
  for (int n = 0; n < total; ++n)
    events->sendEvent(searchEvent(n));

  const auto recorded = events->recordedEvents();

  ASSERT_EQ(recorded.size(), EventsService::kRecordedEventsLimit);
  // Of limit + 5 events, the first 5 are dropped, so the oldest one kept is event 5.
  EXPECT_EQ(recorded.front().attributes, searchEvent(5).attributes);
  EXPECT_EQ(recorded.back().attributes, searchEvent(total - 1).attributes);
}

// Events naming hundreds of tiles each fill the byte bound long before the
// count: the record keeps the latest of them and stays within the bound.
TEST_F(EventsServiceTest, KeepsTheLatestEventsWithinTheByteBound) {
  const auto events = service();
  auto tilesEvent = [](int n) {
    feature::list tiles;
    for (int t = 0; t < 400; ++t)
      tiles.push_back("8-" + std::to_string(t) + "-88");
    return Event{EventPriority::Immediate,
                 feature::map{{"event", "search.offline"}, {"n", n}, {"boundaryTiles", tiles}},
                 {}};
  };
  const int total = 300;
  for (int n = 0; n < total; ++n)
    events->sendEvent(tilesEvent(n));

  const auto recorded = events->recordedEvents();
  // Each event names 400 tiles, and eventBytes is the size estimate that the byte bound is checked
  // against.
  const auto eventBytes = 400 * (sizeof(feature::value) + 8);
  EXPECT_GT(recorded.size(), 1u);
  EXPECT_LE(recorded.size() * eventBytes, EventsService::kRecordedEventsBytes);
  EXPECT_EQ(recorded.back().attributes, tilesEvent(total - 1).attributes);
  // The record is the newest contiguous run: with 300 sent and r kept, the front is event 300 - r.
  EXPECT_EQ(recorded.front().attributes,
            tilesEvent(total - static_cast<int>(recorded.size())).attributes);
}

// A screenshot-sized text goes to the server whole, but the record keeps
// only a note of its size, so that 1,000 recorded events stay small; texts
// that fit in what is left of the event's budget are kept as they are.
TEST_F(EventsServiceTest, RecordedEventsKeepNoLargeTexts) {
  LoopbackServer server;
  setEventsUrl(server.url());
  const auto events = service();
  // 3u << 20 is 3145728 bytes, the size named in the recorded note.
  const std::string screenshot(3u << 20, 'A');
  // The text is 100 bytes under kRecordedEventTextBytes, so it is kept whole.
  const std::string note(EventsService::kRecordedEventTextBytes - 100, 'n');
  OutcomeSlot outcome;
  events->sendEvent({EventPriority::Immediate,
                     feature::map{{"event", "search.feedback"},
                                  {"feedbackText", note},
                                  {"list", feature::list{"x", screenshot}},
                                  {"screenshot", screenshot}},
                     {}},
                    outcome.callback());
  EXPECT_TRUE(outcome.wait().hasValue());

  ASSERT_EQ(server.received().size(), 1u);
  // The server receives every text in full, including the copy inside the list.
  EXPECT_EQ(server.received()[0].body, R"([{"event":"search.feedback","feedbackText":")" + note +
                                           R"(","list":["x",")" + screenshot +
                                           R"("],"screenshot":")" + screenshot + R"("}])");
  const auto recorded = events->recordedEvents();
  ASSERT_EQ(recorded.size(), 1u);
  // The large text inside the list is replaced as well, while "x" beside it is kept.
  const feature::value kept = feature::map{{"event", "search.feedback"},
                                           {"feedbackText", note},
                                           {"list", feature::list{"x", "<3145728 bytes not kept>"}},
                                           {"screenshot", "<3145728 bytes not kept>"}};
  EXPECT_EQ(recorded[0].attributes, kept);
}

TEST_F(EventsServiceTest, OneServicePerTokenAndUserAgent) {
  const auto a = EventsService::getOrCreate({"t1", "agent", std::nullopt});
  // The third option does not take part in the service's identity; only the token and user agent
  // do.
  EXPECT_EQ(EventsService::getOrCreate({"t1", "agent", DeferredDeliveryServiceOptions{}}), a);
  EXPECT_NE(EventsService::getOrCreate({"t2", "agent", std::nullopt}), a);
  EXPECT_NE(EventsService::getOrCreate({"t1", "other", std::nullopt}), a);
}

}  // namespace
}  // namespace lumora::common
