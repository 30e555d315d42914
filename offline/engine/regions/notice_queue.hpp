// Index announcements waiting to reach the observers. The regions store files
// them under its own lock and delivers them after releasing it, so observers
// may call back into the engine; one thread at a time delivers, in filing
// order, so announcements of overlapping updates never interleave.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "lumora/model/offline_index_events.hpp"
#include "lumora/offline/engine/regions/offline_index_observer_mux.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

// What one region update announces: its change events, then its errors.
struct IndexNotices {
  std::vector<OfflineIndexChangeEvent> changes;
  std::vector<OfflineIndexError> errors;
};

class NoticeQueue {
 public:
  explicit NoticeQueue(std::shared_ptr<OfflineIndexObserverMux> observers)
      : observers_(std::move(observers)) {}

  void file(IndexNotices notices);
  // Delivers everything filed, unless another call is already delivering
  // (on this thread or another): that one then delivers it too.
  void deliver();

 private:
  std::shared_ptr<OfflineIndexObserverMux> observers_;
  common::Mutex mutex_;
  std::deque<IndexNotices> pending_ LUMORA_GUARDED_BY(mutex_);
  bool delivering_ LUMORA_GUARDED_BY(mutex_) = false;
};

}  // namespace lumora::search
