// The engine's registry of offline index observers, shared with every regions
// store it makes; observers are called on a snapshot, without the lock.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "lumora/model/offline_index_observer.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

class OfflineIndexObserverMux {
 public:
  void addObserver(std::shared_ptr<OfflineIndexObserver> observer);
  void removeObserver(const std::shared_ptr<OfflineIndexObserver>& observer);
  std::vector<std::shared_ptr<OfflineIndexObserver>> threadSafeObservers() const;

  void onIndexChanged(OfflineIndexChangeEvent event) const;
  // Every error to the first observer, then every error to the next.
  void onErrors(std::vector<OfflineIndexError> errors) const;

 private:
  std::set<std::shared_ptr<OfflineIndexObserver>> observers_
      LUMORA_GUARDED_BY(mutex_);  // ordered by address
  mutable common::Mutex mutex_;
};

}  // namespace lumora::search
