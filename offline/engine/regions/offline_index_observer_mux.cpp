#include "offline/engine/regions/offline_index_observer_mux.hpp"

namespace lumora::search {

void OfflineIndexObserverMux::addObserver(std::shared_ptr<OfflineIndexObserver> observer) {
  if (!observer) return;
  std::lock_guard lock(mutex_);
  observers_.insert(std::move(observer));
}

void OfflineIndexObserverMux::removeObserver(
    const std::shared_ptr<OfflineIndexObserver>& observer) {
  std::lock_guard lock(mutex_);
  observers_.erase(observer);
}

std::vector<std::shared_ptr<OfflineIndexObserver>> OfflineIndexObserverMux::threadSafeObservers()
    const {
  std::lock_guard lock(mutex_);
  return {observers_.begin(), observers_.end()};
}

void OfflineIndexObserverMux::onIndexChanged(OfflineIndexChangeEvent event) const {
  for (const auto& observer : threadSafeObservers())
    observer->onIndexChanged(event);
}

void OfflineIndexObserverMux::onErrors(std::vector<OfflineIndexError> errors) const {
  if (errors.empty()) return;
  for (const auto& observer : threadSafeObservers()) {
    for (const auto& error : errors)
      observer->onError(error);
  }
}

}  // namespace lumora::search
