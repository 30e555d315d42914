// A loopback web service, a pumped main queue standing in for the
// application's, an empty configuration, user defaults and Application
// Support in a temporary folder, and a capture of every public log line.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/user_defaults.hpp"
#include "tests/api/engines/main_queue_fixture.hpp"
#include "tests/support/fake_service.hpp"

namespace LumoraSearch::test {

using namespace std::chrono_literals;

// Two full results, a result without a center, and a category.
inline constexpr const char* kSuggestAnswer = R"({"suggestions": [
  {"feature_name": "Cafe Blue", "internal_id": "poi.101", "result_type": ["poi"],
   "coordinates": [13.4, 52.5],
   "action": {"endpoint": "retrieve", "path": "poi.101", "multi_retrievable": true}},
  {"feature_name": "Louvre", "internal_id": "poi.202", "result_type": ["poi"],
   "action": {"endpoint": "retrieve", "path": "poi.202", "multi_retrievable": true}},
  {"feature_name": "Cafes", "internal_id": "cat.cafe", "result_type": ["category"],
   "action": {"endpoint": "retrieve", "path": "cat.cafe"}}
], "response_uuid": "uuid-suggest"})";

inline constexpr const char* kToken = "tk.secret-token-77";

class EngineTest : public MainQueueTest {
 protected:
  void SetUp() override {
    MainQueueTest::SetUp();
    lumora::host::BundleConfiguration::setMain(nullptr);
    folder_ = std::filesystem::temp_directory_path() /
              ("lumora-engines-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    lumora::host::FileManager::replaceDefault(
        std::make_shared<lumora::host::FileManager>(applicationSupport()));
    previousDefaults_ = lumora::host::UserDefaults::standard();
    lumora::host::UserDefaults::replaceStandard(
        std::make_shared<lumora::host::UserDefaults>(folder_ / "defaults.plist"));
    previousLevel_ = Logger::questra().level();
    Logger::questra().setLevel(LoggerLevel::debug);
    previousSink_ = Logger::questra().setSink([this](const std::string& line) {
      std::lock_guard lock(linesMutex_);
      lines_.push_back(line);
    });
  }

  void TearDown() override {
    // Answers still on the way find the engines gone.
    pumpFor(50ms);
    Logger::questra().setSink(previousSink_);
    Logger::questra().setLevel(previousLevel_);
    for (const auto& line : lines())
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    lumora::host::UserDefaults::replaceStandard(previousDefaults_);
    lumora::host::BundleConfiguration::setMain(nullptr);
    lumora::host::FileManager::replaceDefault(nullptr);
    std::filesystem::remove_all(folder_);
    MainQueueTest::TearDown();
  }

  // Where record files go; the record providers of a holder made during the
  // test use it.
  std::filesystem::path applicationSupport() const { return folder_ / "support"; }

  void configure(lumora::host::PropertyListDictionary values) {
    lumora::host::BundleConfiguration::setMain(
        std::make_shared<lumora::host::BundleConfiguration>(std::move(values)));
  }

  // A search engine of the Omni family that talks to `baseUrl` and answers
  // every keystroke without debounce.
  std::shared_ptr<SearchEngine> makeSearchEngine(const std::string& baseUrl) {
    configure({});
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, baseUrl);
    SearchOptions defaults;
    defaults.defaultDebounce = 0;
    auto created = SearchEngine::create({kToken, nullptr, defaults, true});
    EXPECT_TRUE(created);
    return created ? *created : nullptr;
  }

  // Types each sequence of the table below `rounds` times, faster than a
  // person could, and waits each time for the answer to its last query,
  // which the delegate hears as a call starting with `answerTo(query)`. Any
  // other call came from a superseded request and fails the test.
  void expectOnlyLatestAnswers(SearchEngine& engine, const std::vector<std::string>& calls,
                               int rounds,
                               const std::function<std::string(const std::string&)>& answerTo) {
    const std::vector<std::vector<std::string>> sequences = {
        {"par", "pari", "par"}, {"pari", "par"}, {"par", "par"}};
    std::vector<std::vector<std::string>> stray(sequences.size());
    for (int round = 0; round < rounds; ++round) {
      for (size_t s = 0; s < sequences.size(); ++s) {
        const auto seen = static_cast<std::ptrdiff_t>(calls.size());
        for (const auto& query : sequences[s])
          engine.search(query);
        const auto isAnswer = [answer = answerTo(sequences[s].back())](const std::string& call) {
          return call.starts_with(answer);
        };
        EXPECT_TRUE(pumpUntil([&] {
          return std::any_of(calls.begin() + seen, calls.end(), isAnswer);
        })) << "no answer to the last query";
        // Late answers of the last round arrive before the count.
        if (round + 1 == rounds && s + 1 == sequences.size()) pumpFor(300ms);
        auto answer = std::find_if(calls.begin() + seen, calls.end(), isAnswer);
        for (auto call = calls.begin() + seen; call != calls.end(); ++call)
          if (call != answer) stray[s].push_back(*call);
      }
    }
    for (size_t s = 0; s < sequences.size(); ++s) {
      EXPECT_TRUE(stray[s].empty())
          << testing::PrintToString(sequences[s]) << ": " << stray[s].size() << " calls in "
          << rounds << " rounds from superseded requests, the first "
          << (stray[s].empty() ? "" : stray[s].front());
    }
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(linesMutex_);
    return lines_;
  }
  std::vector<std::string> takeLines() {
    std::lock_guard lock(linesMutex_);
    return std::exchange(lines_, {});
  }

 private:
  std::shared_ptr<lumora::host::UserDefaults> previousDefaults_;
  std::filesystem::path folder_;
  LoggerLevel previousLevel_ = LoggerLevel::warning;
  Logger::Sink previousSink_;
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

}  // namespace LumoraSearch::test
