// Implemented outside the core to hear of changes of the offline index; called
// on the thread that delivers the tile-store update, with no core lock held.
#pragma once

#include "lumora/model/offline_index_events.hpp"

namespace lumora::search {

class OfflineIndexObserver {
 public:
  virtual ~OfflineIndexObserver() = default;
  virtual void onIndexChanged(const OfflineIndexChangeEvent& event) = 0;
  virtual void onError(const OfflineIndexError& error) = 0;
};

}  // namespace lumora::search
