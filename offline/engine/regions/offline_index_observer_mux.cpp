/*
 * Keeps the observers in a set under a mutex and sends each event to a copy of that set taken
 * under the lock, so observers run unlocked and may add or remove observers meanwhile. Each call
 * is guarded, so a throwing observer does not stop the rest.
 */
#include "lumora/offline/engine/regions/offline_index_observer_mux.hpp"

#include "lumora/platform/common/guarded_call.hpp"

namespace lumora::search {
namespace {

// Observers are application code: one that throws must neither silence the
// others nor stop the regions store in the middle of an update.
template <typename Call>
void notify(Call&& call) {
  common::callGuarded("An offline index observer", std::forward<Call>(call), "Questra");
}

}  // namespace

void OfflineIndexObserverMux::addObserver(std::shared_ptr<OfflineIndexObserver> observer) {
  // Null observers are ignored, and adding the same pointer twice keeps one entry.
  if (!observer) return;
  common::MutexLock lock(mutex_);
  observers_.insert(std::move(observer));
}

void OfflineIndexObserverMux::removeObserver(
    const std::shared_ptr<OfflineIndexObserver>& observer) {
  common::MutexLock lock(mutex_);
  observers_.erase(observer);
}

std::vector<std::shared_ptr<OfflineIndexObserver>> OfflineIndexObserverMux::threadSafeObservers()
    const {
  common::MutexLock lock(mutex_);
  // The copied shared pointers keep each observer alive for the call, even if it is removed
  // concurrently.
  return {observers_.begin(), observers_.end()};
}

void OfflineIndexObserverMux::onIndexChanged(OfflineIndexChangeEvent event) const {
  for (const auto& observer : threadSafeObservers())
    notify([&] { observer->onIndexChanged(event); });
}

void OfflineIndexObserverMux::onErrors(std::vector<OfflineIndexError> errors) const {
  if (errors.empty()) return;
  for (const auto& observer : threadSafeObservers()) {
    for (const auto& error : errors)
      notify([&] { observer->onError(error); });
  }
}

}  // namespace lumora::search
