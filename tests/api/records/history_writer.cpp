// A second application process for the record tests: adds history records
// to the history file of the Application Support folder it is given.
//   history_writer <folder> <id prefix> <count> each|exit [id to delete]
// "each" waits for every add to be saved before the next; "exit" adds them
// all to the shared provider and returns from main at once. A count of 0
// adds for ever (until the test kills the process).
#include <cstdlib>
#include <memory>
#include <string>

#include "api/engines/service_provider.hpp"
#include "platform/host/file_manager.hpp"
#include "tests/api/records/records_test_support.hpp"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(argv[1]));
  const std::string prefix = argv[2];
  const size_t count = std::strtoul(argv[3], nullptr, 10);
  const bool waitEach = std::string(argv[4]) == "each";
  auto& provider = *LumoraSearch::ServiceProvider::shared().localHistoryProvider();
  if (argc > 5) provider.deleteRecord(argv[5]);
  for (size_t i = 0; count == 0 || i < count; ++i) {
    provider.add(LumoraSearch::test::historyRecord(i, prefix + std::to_string(i)));
    if (waitEach) provider.flush();
  }
  return 0;
}
