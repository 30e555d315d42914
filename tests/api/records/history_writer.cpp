// A second application process for the record tests: adds history records
// to the history file of the Application Support folder it is given.
//   history_writer <folder> <id prefix> <count> each|exit|thread-exit [id to delete]
//   history_writer <folder> - 0 hold-lock
// "each" waits for every add to be saved before the next; "exit" adds them
// all to the shared provider and returns from main at once; "thread-exit"
// adds while another thread calls exit() a few milliseconds after the
// first add, over and over the same 1,000 ids, so that the saves the exit
// waits for stay small however long it takes. A count of 0 adds for ever
// (until the test kills the process, or the exit ends it).
// "hold-lock" takes the history file's lock and keeps it until killed.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "lumora/api/engines/service_provider.hpp"
#include "lumora/platform/host/file_lock.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "tests/api/records/records_test_support.hpp"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(argv[1]));
  const std::string prefix = argv[2];
  const size_t count = std::strtoul(argv[3], nullptr, 10);
  const std::string mode = argv[4];
  if (mode == "hold-lock") {
    const auto held = lumora::host::FileLock::acquire(
        std::filesystem::path(argv[1]) / "historyrecords.bplist.lock",
        lumora::host::FileLock::Clock::time_point::max());
    if (!held) return 1;
    for (;;)
      ::pause();
  }
  const bool waitEach = mode == "each";
  const size_t distinctIds = mode == "thread-exit" ? 1000 : SIZE_MAX;
  auto& provider = *LumoraSearch::ServiceProvider::shared().localHistoryProvider();
  if (argc > 5) provider.deleteRecord(argv[5]);
  for (size_t i = 0; count == 0 || i < count; ++i) {
    provider.add(LumoraSearch::test::historyRecord(i, prefix + std::to_string(i % distinctIds)));
    if (waitEach) provider.flush();
    // Once saves and notifications are under way.
    if (i == 0 && mode == "thread-exit") {
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::exit(0);
      }).detach();
    }
  }
  return 0;
}
