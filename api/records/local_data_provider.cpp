#include "api/records/local_data_provider.hpp"

#include <cstdlib>
#include <set>

namespace LumoraSearch {
namespace {

// Never destroyed: the exit handler may run after other statics are gone.
std::mutex& watchedMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::set<SavedAtExit*>& watched() {
  static auto* stores = new std::set<SavedAtExit*>;
  return *stores;
}

void flushWatched() {
  std::lock_guard lock(watchedMutex());
  for (auto* store : watched())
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
  std::lock_guard lock(watchedMutex());
  watched().insert(this);
}

void SavedAtExit::unwatchExit() {
  std::lock_guard lock(watchedMutex());
  watched().erase(this);
}

}  // namespace LumoraSearch
