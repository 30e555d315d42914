#include "api/records/local_data_provider.hpp"

#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/common/mutex.hpp"

namespace LumoraSearch {
namespace {

struct Watched {
  lumora::common::Mutex mutex;
  std::set<SavedAtExit*> stores GUARDED_BY(mutex);
};

// Never destroyed: the exit handler may run after other statics are gone.
Watched& watched() {
  static auto* watched = new Watched;
  return *watched;
}

void flushWatched() {
  auto& watching = watched();
  lumora::common::MutexLock lock(watching.mutex);
  for (auto* store : watching.stores)
    store->flush();
}

}  // namespace

std::string describeNewRecord(const std::string& id, const std::string& providerText,
                              const std::string& recordDump) {
  return "New record [id='" + id + "'] in " + providerText + ". Whole record: " + recordDump;
}

void SavedAtExit::watchExit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // What a save uses must outlive the exit handler: made before it is
    // registered, so destroyed after it ran.
    Logger::questra();
    lumora::host::NotificationQueue::defaultQueue();
    std::atexit(flushWatched);
  });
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
