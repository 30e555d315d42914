/*
 * Drives the user activity reporter on a manual scheduler and checks what it sends. Uses of a
 * component are counted, and the first send waits for a 5 s pause; later sends come once per 86400
 * s interval. The fixture builds the reporter on a shared scheduler and a recording client, and
 * runs queued work after every call. sent() returns only the events posted since its previous
 * call, so each expectation sees just the newest sends. Tests step virtual time to land exactly on
 * the debounce and interval edges. They also switch the process lifecycle state to flush pending
 * counts, check the event's members and extreme or zero delays, and check how reporters are shared
 * by their options and released by the common clean-up.
 */
#include "lumora/core/telemetry/user_activity_reporter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <limits>

#include "lumora/platform/common/cleanup_manager.hpp"
#include "lumora/platform/common/lifecycle_monitor.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"
#include "lumora/platform/common/system_information.hpp"
#include "lumora/platform/common/telemetry_utils.hpp"
#include "lumora/platform/common/util.hpp"
#include "tests/support/telemetry_test_support.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
using test::memberNames;
using test::parseObject;
using test::text;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// The telemetry user id is kept in a file under the data folder: give the
// process a temporary one.
class TemporaryDataHome : public ::testing::Environment {
 public:
  // A fresh UUID in the folder name keeps separate test runs from sharing one user id file.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("lumora-telemetry-test-" + common::util::generateUUID());
    std::filesystem::create_directories(folder_);
    // The last argument 1 overwrites any XDG_DATA_HOME already set. The environment's SetUp runs
    // before every test, so no test sees the real data folder.
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  // Deletes the folder, together with any user id file written into it, after all tests have run.
  void TearDown() override { std::filesystem::remove_all(folder_); }

 private:
  std::filesystem::path folder_;
};

// Registering at static initialisation is the only purpose of this variable. GoogleTest owns the
// environment and deletes it.
[[maybe_unused]] const auto* const kDataHome =
    ::testing::AddGlobalTestEnvironment(new TemporaryDataHome);

// One sent event reduced to what the timing tests compare. The defaulted equality lets the gmock
// matchers compare values, and operator<< prints them as "search x3" when a test fails.
struct Activity {
  std::string component;
  uint64_t usageCount;
  bool operator==(const Activity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Activity& activity) {
  return out << activity.component << " x" << activity.usageCount;
}

// The defaults are a 5 s debounce and an 86400 s interval, with no events URL, as the advance()
// steps in the tests assume.
UserActivityReporterOptions reporterOptions(uint64_t debounce = 5, uint64_t interval = 86400) {
  return {"token", "agent", std::nullopt, debounce, interval};
}

class UserActivityReporterTest : public ::testing::Test {
 protected:
  // Runs the work queued during construction, so virtual time starts from a reporter with nothing
  // pending.
  void start(UserActivityReporterOptions options) {
    reporter = std::make_unique<UserActivityReporterImpl>(std::move(options), scheduler, client);
    scheduler->runUntilIdle();
  }

  // Runs only work that is already due. Time does not move, so debounced or interval sends wait
  // for an explicit advance().
  void use(const std::string& component) {
    reporter->reportActivity(component);
    scheduler->runUntilIdle();
  }

  // Activity events posted since the last call.
  std::vector<Activity> sent() {
    // Events are read from index seen_ on. Moving seen_ to the end means a second call with
    // nothing new returns an empty list.
    const auto events = client->events();
    std::vector<Activity> activities;
    for (size_t i = seen_; i < events.size(); ++i) {
      const auto event = parseObject(events[i].text);
      activities.push_back({text(event["component"]), event["usageCount"].GetUint64()});
    }
    seen_ = events.size();
    return activities;
  }

  std::shared_ptr<common::ManualScheduler> scheduler = common::ManualScheduler::Create();
  std::shared_ptr<test::RecordingPlatformClient> client =
      std::make_shared<test::RecordingPlatformClient>();
  std::unique_ptr<UserActivityReporterImpl> reporter;

 private:
  size_t seen_ = 0;
};

// Uses come at 0, 0.4 and 0.9 s, and the 5 s debounce counts from the last one. At 5.899 s nothing
// has gone out; 1 ms later, at 5.9 s, one event carries all 3 uses.
TEST_F(UserActivityReporterTest, FirstEventFollowsTheLastUseOfABurst) {
  start(reporterOptions());
  use("search");
  scheduler->advance(400ms);
  use("search");
  scheduler->advance(500ms);
  use("search");
  scheduler->advance(4999ms);
  EXPECT_TRUE(sent().empty());
  scheduler->advance(1ms);
  EXPECT_THAT(sent(), ElementsAre(Activity{"search", 3}));
}

// Uses every 2 s never leave the 5 s gap the debounce needs. After the 30th use the loop has
// already advanced 2 s, so 3 s more completes the pause and one event counts all 30.
TEST_F(UserActivityReporterTest, SteadyUseDelaysTheFirstEventUntilAPause) {
  start(reporterOptions());
  for (int i = 0; i < 30; ++i) {
    use("autocomplete");
    scheduler->advance(2s);
  }
  EXPECT_TRUE(sent().empty());
  scheduler->advance(3s);
  EXPECT_THAT(sent(), ElementsAre(Activity{"autocomplete", 30}));
}

// The first send happens at t=5 s. The uses at 105 s and twice at 40105 s are held until t=86405
// s, one interval after that send. At 86404 s nothing has gone out yet.
TEST_F(UserActivityReporterTest, LaterEventsComeOncePerInterval) {
  start(reporterOptions());
  use("search");
  scheduler->advance(5s);
  ASSERT_EQ(sent().size(), 1u);

  scheduler->advance(100s);
  use("search");
  scheduler->advance(40000s);
  use("search");
  use("search");
  scheduler->advance(86400s - 40100s - 1s);
  EXPECT_TRUE(sent().empty());
  scheduler->advance(1s);
  EXPECT_THAT(sent(), ElementsAre(Activity{"search", 3}));

  // After a longer pause the next use is sent at once.
  scheduler->advance(100000s);
  // At t=186405 s the interval that ended at 172805 s had no use, so this use is sent on the spot.
  use("search");
  EXPECT_THAT(sent(), ElementsAre(Activity{"search", 1}));
}

// An interval with no use sends nothing. Afterwards no task is left queued, so the reporter does
// not keep waking itself up.
TEST_F(UserActivityReporterTest, IntervalEndWithoutUseSendsNothingMore) {
  start(reporterOptions());
  use("search");
  scheduler->advance(5s);
  ASSERT_EQ(sent().size(), 1u);
  scheduler->advance(86400s);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(scheduler->pendingCount(), 0u);
}

// Only Background flushes. "idle" was already sent at 5 s and is not repeated. The two components
// arrive with no fixed order, hence the unordered match.
TEST_F(UserActivityReporterTest, BackgroundSendsEveryPendingCountAndRestartsTheIntervals) {
  start(reporterOptions());
  use("idle");
  scheduler->advance(5s);
  ASSERT_EQ(sent().size(), 1u);
  use("search");
  use("search");
  use("discover");

  auto monitor = common::LifecycleMonitorFactory::getOrCreate();
  for (auto state : {common::LifecycleState::Foreground, common::LifecycleState::Inactive,
                     common::LifecycleState::Unknown}) {
    monitor->setLifecycleState(state);
    scheduler->runUntilIdle();
  }
  EXPECT_TRUE(sent().empty());

  monitor->setLifecycleState(common::LifecycleState::Background);
  scheduler->runUntilIdle();
  EXPECT_THAT(sent(),
              ::testing::UnorderedElementsAre(Activity{"search", 2}, Activity{"discover", 1}));
  // The debounced sends that were still due find nothing to send.
  scheduler->advance(5s);
  EXPECT_TRUE(sent().empty());

  // The use at t=20 s waits until t=86405 s, one interval after the sends at t=5 s. It is still
  // held at 86404 s.
  scheduler->advance(10s);
  use("search");
  scheduler->advance(86400s - 15s - 1s);
  EXPECT_TRUE(sent().empty());
  scheduler->advance(1s);
  EXPECT_THAT(sent(), ElementsAre(Activity{"search", 1}));
}

// An empty component queues no task at all. Even a background flush and 10 s of time then send
// nothing.
TEST_F(UserActivityReporterTest, EmptyComponentIsIgnored) {
  start(reporterOptions());
  use("");
  EXPECT_EQ(scheduler->pendingCount(), 0u);
  common::LifecycleMonitorFactory::getOrCreate()->setLifecycleState(
      common::LifecycleState::Background);
  scheduler->advance(10s);
  EXPECT_TRUE(sent().empty());
}

TEST_F(UserActivityReporterTest, EventHoldsExactlyItsSevenMembers) {
  start(reporterOptions());
  use("place-autocomplete");
  scheduler->advance(5s);
  const auto events = client->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().deferral, std::optional<uint64_t>(172800000));
  // The raw text is checked as well as the parsed value. It must literally contain "2.0", not an
  // integer 2, which the IsDouble check confirms once parsed.
  EXPECT_NE(events.front().text.find("\"version\":2.0"), std::string::npos) << events.front().text;

  const auto event = parseObject(events.front().text);
  EXPECT_THAT(memberNames(event), ElementsAre("clientUuid", "component", "created", "event",
                                              "platform", "usageCount", "version"));
  // The expected clientUuid is the MD5 digest of the stored user id, split with dashes at offsets
  // 8, 12, 16 and 20.
  auto digest = common::util::md5String(common::TelemetryUtils::getUserID());
  const std::string dashed = digest.substr(0, 8) + "-" + digest.substr(8, 4) + "-" +
                             digest.substr(12, 4) + "-" + digest.substr(16, 4) + "-" +
                             digest.substr(20);
  EXPECT_EQ(text(event["clientUuid"]), dashed);
  EXPECT_EQ(text(event["component"]), "place-autocomplete");
  EXPECT_THAT(text(event["created"]), MatchesRegex(test::kCreatedPattern));
  EXPECT_EQ(text(event["event"]), "search.user_activity");
  EXPECT_EQ(text(event["platform"]),
            common::SystemInformationProvider::getSystemInformation()->platform);
  EXPECT_TRUE(event["usageCount"].IsUint64());
  EXPECT_EQ(event["usageCount"].GetUint64(), 1u);
  EXPECT_TRUE(event["version"].IsDouble());
  EXPECT_EQ(event["version"].GetDouble(), 2.0);
}

// Both delays at the uint64 maximum: an added delay that wrapped round would fall due within the
// 50 simulated years and send. A background flush still sends the held use, and a later use stays
// held through another 40 years.
TEST_F(UserActivityReporterTest, AbsurdDelaysNeitherOverflowNorLoop) {
  constexpr auto kMax = std::numeric_limits<uint64_t>::max();
  start(reporterOptions(kMax, kMax));
  use("search");
  scheduler->advance(24h * 365 * 50);
  EXPECT_TRUE(sent().empty());
  common::LifecycleMonitorFactory::getOrCreate()->setLifecycleState(
      common::LifecycleState::Background);
  scheduler->runUntilIdle();
  EXPECT_THAT(sent(), ElementsAre(Activity{"search", 1}));
  use("search");
  scheduler->advance(24h * 365 * 40);
  EXPECT_TRUE(sent().empty());
}

// With zero delays, each use leaves as its own event with a count of 1, and nothing stays queued.
TEST_F(UserActivityReporterTest, ZeroDelaysSendEachUseAtOnce) {
  start(reporterOptions(0, 0));
  use("search");
  use("search");
  EXPECT_THAT(sent(), ElementsAre(Activity{"search", 1}, Activity{"search", 1}));
  EXPECT_EQ(scheduler->pendingCount(), 0u);
}

// getOrCreate hands back one shared reporter per distinct options. A change of interval, events
// URL or user agent gives a different reporter, which is then itself reused.
TEST(UserActivityReporterStorageTest, EqualOptionsShareOneReporter) {
  auto options = reporterOptions();
  options.accessToken = "storage-token";
  auto first = UserActivityReporter::getOrCreate(options);
  EXPECT_EQ(UserActivityReporter::getOrCreate(options), first);

  auto longerInterval = options;
  longerInterval.sendEventsInterval += 1;
  // Not an allowed events URL, so nothing is written to the process's settings.
  auto withEventsUrl = options;
  withEventsUrl.eventsUrl = "ftp://events.test";
  auto otherAgent = options;
  otherAgent.userAgent = "agent/2";
  for (const auto& other : {longerInterval, withEventsUrl, otherAgent}) {
    const auto reporter = UserActivityReporter::getOrCreate(other);
    EXPECT_NE(reporter, first);
    EXPECT_EQ(UserActivityReporter::getOrCreate(other), reporter);
  }
  // The first reporter has a use reported to it before the clean-up rounds release it.
  first->reportActivity("search");

  // The common library's clean-up releases the process's hold on them, also
  // on reporters made after an earlier clean-up.
  for (int round = 0; round < 2; ++round) {
    // Round 0 checks the original reporter. Round 1 checks one created with the same options after
    // the first clean-up. Each must stay alive through the process's own reference alone, until
    // the clean-up drops it.
    const std::weak_ptr<UserActivityReporter> released =
        round == 0 ? first : UserActivityReporter::getOrCreate(options);
    first.reset();
    EXPECT_FALSE(released.expired());
    common::CleanupManager::cleanup();
    EXPECT_TRUE(released.expired()) << round;
  }
}

}  // namespace
}  // namespace lumora::search
