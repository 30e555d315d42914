/*
 * Checks several process-wide services one per test: hashing and UUID helpers, the service-URL
 * policy, settings storage, ordered cleanup callbacks, lifecycle notification, log capture, system
 * information, and the telemetry user id file. Most of them are static or singleton state, so each
 * test restores or isolates what it touches. Examples are a log sink reset to empty, cleanup run
 * to completion, and a fresh data folder under a new UUID. The URL test drives the policy through
 * a table. Each entry pairs a URL with a fragment that must appear in the refusal text, or with
 * null when the URL must be allowed.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "lumora/platform/common/cleanup_manager.hpp"
#include "lumora/platform/common/lifecycle_monitor.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "lumora/platform/common/system_information.hpp"
#include "lumora/platform/common/telemetry_utils.hpp"
#include "lumora/platform/common/url_policy.hpp"
#include "lumora/platform/common/util.hpp"

namespace lumora::common {
namespace {

TEST(Util, Md5MatchesKnownDigests) {
  EXPECT_EQ(util::md5String(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(util::md5String("The quick brown fox jumps over the lazy dog"),
            "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Util, UuidsAreWellFormedAndDistinct) {
  // A version-4 UUID in lower-case hex: the third group starts with 4, and the fourth starts with
  // 8, 9, a or b.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const auto a = util::generateUUID();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  // Two calls in a row must not repeat an id.
  EXPECT_NE(a, util::generateUUID());
}

// The policy reads a URL as the transport's libcurl does: what libcurl turns
// into a loopback address is allowed, what it cannot read is refused.
TEST(UrlPolicy, AllowsHttpsAnywhereAndHttpOnlyToLoopback) {
  using namespace std::string_literals;
  // The URL, and a piece of why it is refused (none: allowed).
  const std::pair<std::string, const char*> cases[] = {
      {"https://api.example.com", nullptr},
      {"HTTPS://api.example.com/v1?x=1", nullptr},
      {"http://127.0.0.1:8080/", nullptr},
      {"http://localhost", nullptr},
      {"http://LocalHost:8080/", nullptr},
      {"http://[::1]:99/x", nullptr},
      {"http://[0:0::1]/", nullptr},
      {"http://user@127.0.0.1/", nullptr},
      {"http://127.255.255.254/", nullptr},
      // libcurl connects to 127.0.0.1 for each of these, no resolver asked.
      {"http://127.0.0.01/", nullptr},
      {"http://0177.0.0.1/", nullptr},
      {"http://127.1/", nullptr},
      {"http://0x7f.1/", nullptr},
      {"http://2130706433/", nullptr},
      {"http://%6cocalhost/", nullptr},
      {"http://127.0.0.256/", "in the clear"},  // a host name, resolved anywhere
      {"http://127.999.999.999/", "in the clear"},
      {"http://127.0.0.1./", "in the clear"},
      {"http://localhost./", "in the clear"},
      {"http://127..0.1/", "in the clear"},
      {"http://127.0.0.1.2/", "in the clear"},
      {"http://[::2]/", "in the clear"},
      {"http://[::ffff:127.0.0.1]/", "in the clear"},
      {"http://api.example.com", "in the clear"},
      {"http://127.0.0.1.evil.com/", "in the clear"},
      {"http://localhost.evil.com", "in the clear"},
      {"http://localhost\\@evil.com/", "in the clear"},
      {"http://[::1].evil.example/", "its port is not a number"},
      {"http://[::1]evil.example/", "its port is not a number"},
      {"http://localhost:80:evil.example/", "its port is not a number"},
      {"http://localhost:65536/", "its port is not a number"},
      {"http://localhost/ ", "libcurl cannot read it as a URL"},
      {"http://localhost/a b", "libcurl cannot read it as a URL"},
      {"http://localhost/?q=a b", "libcurl cannot read it as a URL"},
      {"http://local host/", "libcurl cannot read it as a URL"},
      {"http://localhost/\t", "libcurl cannot read it as a URL"},
      {"http://[::1/", "libcurl cannot read it as a URL"},
      {"http://localhost\0.evil.example/"s, "NUL byte"},
      {"http://evil.com@", "no host"},
      {"ftp://127.0.0.1", "scheme"},
      {"file:///etc/passwd", "scheme"},
      {"https://", "no host"},
      {"http:localhost/", "not a URL"},
      {"api.example.com/search", "not a URL"},
      {"", "it is empty"},
  };
  // Both entry points are checked against each case. The yes/no answer must agree with whether a
  // refusal reason exists, and a given reason must contain the expected fragment.
  for (const auto& [url, refusal] : cases) {
    EXPECT_EQ(isAllowedServiceUrl(url), refusal == nullptr) << url;
    const auto why = serviceUrlRefusal(url);
    // ASSERT stops the test at the first URL whose refusal presence disagrees with the table.
    ASSERT_EQ(why.has_value(), refusal != nullptr) << url;
    if (why) {
      EXPECT_NE(why->find(refusal), std::string::npos) << url << ": " << *why;
    }
  }
}

TEST(SettingsService, KeepsValuesPerStorageType) {
  auto persistent = SettingsServiceFactory::getInstance(SettingsServiceStorageType::Persistent);
  auto memory = SettingsServiceFactory::getInstance(SettingsServiceStorageType::NonPersistent);
  // The factory hands out one shared instance per storage type.
  EXPECT_EQ(persistent,
            SettingsServiceFactory::getInstance(SettingsServiceStorageType::Persistent));
  ASSERT_TRUE(persistent->set("k", feature::value("v")));
  EXPECT_EQ(persistent->get("k"), feature::value("v"));
  // A key set in persistent storage is not visible in the non-persistent instance.
  EXPECT_FALSE(memory->get("k"));
  // Erasing the key leaves persistent storage as it was before the test.
  persistent->erase("k");
  EXPECT_FALSE(persistent->get("k"));
  // An empty key is refused, and set() reports that with false.
  EXPECT_FALSE(persistent->set("", feature::value(1)));
}

TEST(CleanupManager, RunsCallbacksOnceInOrder) {
  std::vector<int> order;
  // Priorities 100, 1, 100: lower priority runs first, and the two callbacks at priority 100 keep
  // their registration order, giving {1, 100, 101}.
  CleanupManager::registerCleanupCallback([&] { order.push_back(100); }, 100);
  CleanupManager::registerCleanupCallback([&] { order.push_back(1); }, 1);
  CleanupManager::registerCleanupCallback([&] { order.push_back(101); }, 100);
  CleanupManager::cleanup();
  // A second cleanup adds nothing to `order`, so each callback runs only once.
  CleanupManager::cleanup();
  EXPECT_EQ(order, (std::vector<int>{1, 100, 101}));
}

// Records every lifecycle state it receives and ignores monitoring-state changes. The optional
// `onChange` hook lets a test act from inside the notification itself.
struct RecordingObserver : LifecycleObserver {
  void onMonitoringStateChanged(LifecycleMonitoringState,
                                const std::optional<std::string>&) override {}
  void onLifecycleStateChanged(LifecycleState state) override {
    states.push_back(state);
    if (onChange) onChange();
  }
  std::vector<LifecycleState> states;
  std::function<void()> onChange;
};

TEST(LifecycleMonitor, NotifiesObserversThatMayUnregisterThemselves) {
  LifecycleMonitor monitor;
  auto first = std::make_shared<RecordingObserver>();
  auto second = std::make_shared<RecordingObserver>();
  // Unregisters itself from within its own notification callback.
  first->onChange = [&] { monitor.unregisterObserver(first); };
  monitor.registerObserver(first);
  // Registered twice, yet it records Background only once.
  monitor.registerObserver(first);
  monitor.registerObserver(second);
  monitor.setLifecycleState(LifecycleState::Background);
  monitor.setLifecycleState(LifecycleState::Foreground);
  EXPECT_EQ(first->states, (std::vector{LifecycleState::Background}));
  // The second observer still receives both states, so removing the first one during notification
  // does not disturb it.
  EXPECT_EQ(second->states, (std::vector{LifecycleState::Background, LifecycleState::Foreground}));
  EXPECT_EQ(monitor.state(), LifecycleState::Foreground);
}

TEST(Log, SinkCapturesLinesWithCategory) {
  std::vector<std::string> lines;
  // The level is recorded as its integer value, which gives 2 for warning and 0 for debug in the
  // expected lines.
  Log::setSink([&](LoggingLevel level, const std::string& category, const std::string& message) {
    lines.push_back(std::to_string(static_cast<int>(level)) + category + ":" + message);
  });
  Log::warning("careful", "Questra");
  // Logged without a category, so the line has nothing between the level and the colon.
  Log::debug("detail");
  // Detaches the capturing sink before `lines` goes out of scope.
  Log::setSink({});
  EXPECT_EQ(lines, (std::vector<std::string>{"2Questra:careful", "0:detail"}));
}

TEST(SystemInformation, NamesThePlatformAndTheApplication) {
  SystemInformationProvider::setApplication("Demo", "1.2");
  auto info = SystemInformationProvider::getSystemInformation();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->platform, "Linux");
  EXPECT_EQ(info->applicationName, "Demo");
  EXPECT_EQ(info->applicationVersion, "1.2");
}

TEST(TelemetryUtils, UserIdIsKeptInAPrivateFile) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("lumora-user-id-" + util::generateUUID());
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  const auto id = TelemetryUtils::getUserID();
  // A second call returns the same id.
  EXPECT_EQ(id, TelemetryUtils::getUserID());
  const auto file = folder / "lumora" / "telemetry_user_id";
  std::ifstream in(file);
  std::string stored;
  std::getline(in, stored);
  EXPECT_EQ(stored, id);
  // The id file is readable and writable by its owner only, with no other permission bits set.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  for (const auto& made : {folder, folder / "lumora"}) {
    // Both created folders get owner-only access (0700).
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all)
        << made;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lumora::common
