/*
 * Keeps a mutex-guarded set of the stores alive in the process and saves them at exit. The first
 * watchExit registers flushWatched with std::atexit exactly once. Each store adds itself to the
 * set and must remove itself with unwatchExit before it goes, because the handler calls every
 * store still in the set. Also builds the debug line for a new record.
 */
#include "lumora/api/records/local_data_provider.hpp"

#include <cstdlib>
#include <mutex>
#include <set>

#include "lumora/platform/common/mutex.hpp"

namespace LumoraSearch {
namespace {

struct Watched {
  lumora::common::Mutex mutex;
  std::set<SavedAtExit*> stores LUMORA_GUARDED_BY(mutex);
};

// Never destroyed: the exit handler may run after other statics are gone.
Watched& watched() {
  static auto* watched = new Watched;
  return *watched;
}

// Every store's saves run on its own queue: one pair of deadlines bounds
// them all.
void flushWatched() {
  const auto now = SavedAtExit::Clock::now();
  const auto deadline = now + RecordFile::kLockWait;
  const auto liveHolderDeadline = now + RecordFile::kLiveHolderWait;
  auto& watching = watched();
  lumora::common::MutexLock lock(watching.mutex);
  bool allSaved = true;
  // allSaved comes last in the &&, so every store is flushed even after one has failed.
  for (auto* store : watching.stores)
    allSaved = store->flushBy(deadline, liveHolderDeadline, true) && allSaved;
  if (!allSaved) {
    Logger::questra().error("Exiting with record changes that could not be saved",
                            LogCategory::userRecords);
  }
}

}  // namespace

std::string describeNewRecord(const std::string& id, const std::string& providerText,
                              const std::string& recordDump) {
  return "New record [id='" + id + "'] in " + providerText + ". Whole record: " + recordDump;
}

void SavedAtExit::watchExit() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(flushWatched); });
  auto& watching = watched();
  lumora::common::MutexLock lock(watching.mutex);
  watching.stores.insert(this);
}

void SavedAtExit::unwatchExit() {
  auto& watching = watched();
  lumora::common::MutexLock lock(watching.mutex);
  watching.stores.erase(this);
}

}  // namespace LumoraSearch
