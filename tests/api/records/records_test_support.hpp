// Helpers of the record tests: realistic favorite records (history records
// in history_shapes.hpp), a core layer that records the edits it takes (or
// fails them), and a fixture with its own Application Support folder and a
// main queue the test pumps; another process of the application running
// the history writer program.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lumora/api/records/favorite_record.hpp"
#include "lumora/api/records/history_record.hpp"
#include "lumora/api/values/core_user_records_layer_protocol.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/main_queue.hpp"
#include "lumora/platform/host/pumped_queue.hpp"
#include "tests/api/records/history_shapes.hpp"
#include "tests/api/values/log_capture.hpp"
#include "tests/platform/host/host_test_support.hpp"

namespace LumoraSearch::test {

// A history as long as users keep: 20,000 records in the release build; the
// sanitizer builds, ten times slower, check the same paths at 2,000.
#ifdef NDEBUG
inline constexpr size_t kLongHistory = 20'000;
#else
inline constexpr size_t kLongHistory = 2'000;
#endif

inline FavoriteRecord favoriteRecord(const std::string& id, const std::string& name) {
  return FavoriteRecord(id, name, std::nullopt, Coordinate{48.85, 2.35}, berlinAddress("1"),
                        Dovu::cafe, 3, SearchResultAccuracy::point,
                        std::vector<std::string>{"cafe"}, std::nullopt, SearchResultType::POI(),
                        SearchRequestOptions("fav", std::nullopt), std::nullopt);
}

// The edits a core layer took, one line each; `failWith` makes every edit
// fail with that text.
class RecordingLayer final : public CoreUserRecordsLayerProtocol {
 public:
  explicit RecordingLayer(std::string failWith = {}) : failWith_(std::move(failWith)) {}

  const std::string& name() const override { return name_; }
  void upsert(lumora::search::UserRecord record) override {
    take("upsert " + record.id);
    records.push_back(std::move(record));
  }
  void upsertMulti(std::vector<lumora::search::UserRecord> many) override {
    std::string line = "upsertMulti";
    for (const auto& record : many)
      line += " " + record.id;
    take(line);
  }
  void remove(std::string id) override { take("remove " + id); }
  void removeMulti(std::vector<std::string> ids) override {
    std::string line = "removeMulti";
    for (const auto& id : ids)
      line += " " + id;
    take(line);
  }
  void clear() override { take("clear"); }

  std::vector<std::string> calls;
  std::vector<lumora::search::UserRecord> records;

 private:
  void take(std::string call) {
    if (!failWith_.empty()) throw std::runtime_error(failWith_);
    calls.push_back(std::move(call));
  }

  std::string name_ = "layer";
  std::string failWith_;
};

// Runs the history writer program; `wait` waits for it to end, killing it
// after a bounded time so that a hang fails instead of stalling the run.
class WriterProcess {
 public:
#ifdef LUMORA_HISTORY_WRITER
  explicit WriterProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), LUMORA_HISTORY_WRITER);
    std::vector<char*> argv;
    for (auto& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
#endif
  // A process still running when the test ends (a failed one) is killed.
  ~WriterProcess() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) kill();
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;
  // The exit status, or -1 when it had to be killed.
  int wait(std::chrono::seconds limit = std::chrono::seconds(300)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid_ > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits until the process stops itself; false when it ended (which
  // `wait` then reports as -1) or did not stop within `limit`.
  bool waitUntilStopped(std::chrono::seconds limit = std::chrono::seconds(300)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (got == pid_ && WIFSTOPPED(status)) return true;
      if (got != 0) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  void signal(int number) {
    ::kill(pid_, number);
  }

 private:
  pid_t pid_ = -1;
};

// Application Support is a fresh temporary folder; the main queue runs only
// when the test drains it.
class RecordsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::host::FileManager::replaceDefault(
        std::make_shared<lumora::host::FileManager>(folder()));
    previousMainQueue_ = lumora::host::MainQueue::replace(mainQueue_);
  }
  void TearDown() override {
    mainQueue_->drain();
    lumora::host::MainQueue::replace(previousMainQueue_);
    lumora::host::FileManager::replaceDefault(nullptr);
  }

  std::filesystem::path folder() const { return temp_.path() / "support"; }

  lumora::host::test::TempFolder temp_;
  std::shared_ptr<lumora::host::PumpedQueue> mainQueue_ =
      std::make_shared<lumora::host::PumpedQueue>("main");
  std::shared_ptr<lumora::host::DispatchQueue> previousMainQueue_;
};

}  // namespace LumoraSearch::test
