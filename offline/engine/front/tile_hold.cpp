/*
 * Keeps a tile's region count and its one registry worker; setting a worker first drops the
 * previous one.
 */
#include "lumora/offline/engine/front/tile_hold.hpp"

#include <utility>

namespace lumora::search {

bool TileHold::release() {
  if (refCount_ > 0) --refCount_;
  // A count already at zero also returns true, so an unheld tile's entry is let go.
  if (refCount_ > 0) return false;
  dropWorker();
  return true;
}

void TileHold::setWorker(api::Search& registry, std::unique_ptr<api::Worker> worker) {
  dropWorker();
  worker_ = registry.AddRegion(std::move(worker));
  registry_ = &registry;
}

void TileHold::dropWorker() {
  if (worker_) registry_->RemoveWorker(worker_);
  worker_ = nullptr;
  registry_ = nullptr;
}

}  // namespace lumora::search
