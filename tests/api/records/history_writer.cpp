// A second application process for the record tests: adds history records
// to the history file of the Application Support folder it is given.
//   history_writer <folder> <id prefix> <count> each|exit|thread-exit [id to delete]
//   history_writer <folder> <id prefix> <count> engine-exit <milliseconds>
//   history_writer <folder> - 0 hold-lock
//   history_writer <folder> <id prefix> 1 slow-save <milliseconds>
//   history_writer <folder> - 0 expect <id>...
//   history_writer <folder> - 0 edit <change>...
//   history_writer <folder> - <count> shaped <shape>
// "each" waits for every add to be saved before the next; "exit" adds them
// all to the shared provider and returns from main at once; "thread-exit"
// adds while another thread calls exit() a few milliseconds after the
// first add. "engine-exit" starts a search engine over the shared history
// and favorites, with the library's folders found from the environment as
// an application's are, then adds, while another thread calls exit() the
// given time after the start. Both exit modes add over and over the same
// 1,000 ids, so that the saves the exit waits for stay small however long
// it takes. A count of 0 adds for ever (until the test kills the process or
// exit() ends it). "hold-lock" takes the history file's lock and keeps it
// until killed. "slow-save" holds the lock that long, awake, as a long save
// does, then adds one record and exits with 0 once it is saved. "expect" exits with 0 when the
// history holds exactly the given ids, 1 when not. "edit" reads the history, stops itself (SIGSTOP)
// until continued, then makes each change and waits for its save before the
// next: "<n>=<name>" updates the record test::historyRecord(n) to that
// name, "-<n>" deletes it, "+<n>" adds it, "*" deletes all.
// "shaped" exits with 1 unless the history holds
// exactly the first <count> records of the shape (its place in
// kHistoryShapes), else adds the next one and exits with 0 once it is saved.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "lumora/api/engines/search_engine.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/platform/host/file_lock.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "tests/api/records/records_test_support.hpp"

namespace {

void exitFromAnotherThreadAfter(std::chrono::milliseconds delay) {
  std::thread([delay] {
    std::this_thread::sleep_for(delay);
    std::exit(0);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string prefix = argv[2];
  const size_t count = std::strtoul(argv[3], nullptr, 10);
  const std::string mode = argv[4];
  const bool startsEngine = mode == "engine-exit";
  std::shared_ptr<LumoraSearch::SearchEngine> engine;
  if (startsEngine) {
    if (argc < 6) return 2;
    ::setenv("XDG_CONFIG_HOME", argv[1], 1);
    ::setenv("XDG_DATA_HOME", argv[1], 1);
    exitFromAnotherThreadAfter(std::chrono::milliseconds(std::strtoul(argv[5], nullptr, 10)));
    auto made = LumoraSearch::SearchEngine::create({"token"});
    if (!made) return 1;
    engine = *made;
  } else {
    lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(argv[1]));
  }
  if (mode == "hold-lock") {
    const auto held = lumora::host::FileLock::acquire(
        std::filesystem::path(argv[1]) / "historyrecords.bplist.lock",
        lumora::host::FileLock::Clock::time_point::max());
    if (!held) return 1;
    for (;;)
      ::pause();
  }
  if (mode == "slow-save") {
    if (argc < 6) return 2;
    {
      const auto held = lumora::host::FileLock::acquire(
          std::filesystem::path(argv[1]) / "historyrecords.bplist.lock",
          lumora::host::FileLock::Clock::now() + std::chrono::seconds(60));
      if (!held) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::strtoul(argv[5], nullptr, 10)));
    }
    auto& provider = *LumoraSearch::ServiceProvider::shared().localHistoryProvider();
    provider.add(LumoraSearch::test::historyRecord(0, prefix + "0"));
    return provider.flush() ? 0 : 1;
  }
  if (mode == "expect") {
    const auto records =
        LumoraSearch::ServiceProvider::shared().localHistoryProvider()->recordsMap();
    std::set<std::string> ids(argv + 5, argv + argc);
    for (const auto& [id, record] : records)
      if (ids.erase(id) == 0) return 1;
    return ids.empty() ? 0 : 1;
  }
  if (mode == "edit") {
    auto& provider = *LumoraSearch::ServiceProvider::shared().localHistoryProvider();
    provider.recordsMap();
    ::raise(SIGSTOP);
    for (int i = 5; i < argc; ++i) {
      const std::string change = argv[i];
      const size_t index =
          std::strtoul(change.c_str() + (change[0] == '-' || change[0] == '+'), nullptr, 10);
      const auto record = LumoraSearch::test::historyRecord(index);
      if (change == "*") {
        provider.deleteAll();
      } else if (change[0] == '-') {
        provider.deleteRecord(record.id());
      } else if (change[0] == '+') {
        provider.add(record);
      } else {
        provider.update(LumoraSearch::test::historyRecord(index, record.id(),
                                                          change.substr(change.find('=') + 1)));
      }
      if (!provider.flush()) return 1;
    }
    return 0;
  }
  if (mode == "shaped") {
    if (argc < 6) return 2;
    const auto shape = LumoraSearch::test::kHistoryShapes[std::strtoul(argv[5], nullptr, 10)];
    auto& provider = *LumoraSearch::ServiceProvider::shared().localHistoryProvider();
    const auto records = provider.recordsMap();
    if (records.size() != count) return 1;
    for (size_t i = 0; i < count; ++i) {
      const auto found = records.find("poi." + std::to_string(i));
      if (found == records.end() ||
          !(found->second == LumoraSearch::test::shapedHistoryRecord(shape, i))) {
        return 1;
      }
    }
    provider.add(LumoraSearch::test::shapedHistoryRecord(shape, count));
    return provider.flush() ? 0 : 1;
  }
  const bool waitEach = mode == "each";
  const size_t distinctIds = mode == "thread-exit" || startsEngine ? 1000 : SIZE_MAX;
  auto& provider = *LumoraSearch::ServiceProvider::shared().localHistoryProvider();
  if (argc > 5 && !startsEngine) provider.deleteRecord(argv[5]);
  for (size_t i = 0; count == 0 || i < count; ++i) {
    provider.add(LumoraSearch::test::historyRecord(i, prefix + std::to_string(i % distinctIds)));
    if (waitEach) provider.flush();
    // Once saves and notifications are under way.
    if (i == 0 && mode == "thread-exit") exitFromAnotherThreadAfter(std::chrono::milliseconds(20));
  }
  // Only the other thread's exit() ends an engine-exit run.
  while (startsEngine)
    ::pause();
  return 0;
}
