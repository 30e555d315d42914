#include "offline/engine/front/search_offline.hpp"

#include "offline/engine/front/region_workers.hpp"
#include "offline/engine/front/tile_coverage.hpp"
#include "platform/common/guarded_call.hpp"

namespace lumora::search {
namespace {

using common::TileCoord;

// Runs one step of opening a tile; any failure becomes that tile's error.
template <typename Step>
bool openGuarded(const std::string& tileName, std::vector<SearchOffline::TileError>& errors,
                 Step&& step) {
  return common::resultGuarded(
      [&] {
        step();
        return true;
      },
      [&](std::string message) {
        errors.emplace_back(tileName, std::move(message));
        return false;
      });
}

int fileDescriptorOf(const common::SharedTileData& data) {
  if (!data) throw common::BadTileDataAccess();
  return data->get<common::TileStoreDataFile>().getFileDescriptor();
}

}  // namespace

SearchOffline::SearchOffline(std::string dataset, std::string version,
                             std::shared_ptr<SearchOfflineEventsSender> eventsSender)
    : dataset_(std::move(dataset)),
      version_(std::move(version)),
      eventsSender_(std::move(eventsSender)) {}

SearchOffline::~SearchOffline() = default;

void SearchOffline::dropAddressWorker(const TileCoord& tile, TileInfo& info) {
  if (info.worker) search_.RemoveWorker(info.worker);
  info.worker = nullptr;
  info.name.clear();
  if (info.parent) {
    if (auto parent = boundaryTiles_.find(*info.parent); parent != boundaryTiles_.end())
      parent->second.addressTiles.erase(tile);
    info.parent.reset();
  }
}

void SearchOffline::releaseBoundaryTile(const TileCoord& tile) {
  auto entry = boundaryTiles_.find(tile);
  if (entry == boundaryTiles_.end()) return;
  auto& info = entry->second;
  if (info.refCount > 0) --info.refCount;
  if (info.refCount > 0) return;
  for (const auto& addressTile : info.addressTiles) {
    auto& child = addressTiles_.at(addressTile);
    if (child.worker) search_.RemoveWorker(child.worker);
    child.worker = nullptr;
    child.name.clear();
    child.parent.reset();
  }
  if (info.worker) search_.RemoveWorker(info.worker);
  boundaryTiles_.erase(entry);
}

void SearchOffline::releaseAddressTile(const TileCoord& tile) {
  auto entry = addressTiles_.find(tile);
  if (entry == addressTiles_.end()) return;
  auto& info = entry->second;
  if (info.refCount > 0) --info.refCount;
  if (info.refCount > 0) return;
  dropAddressWorker(tile, info);
  addressTiles_.erase(entry);
}

uint64_t SearchOffline::regionsHolding(const TileCoord& tile, const std::string& except) const {
  uint64_t count = 0;
  for (const auto& [region, tiles] : regions_) {
    if (region != except && tiles.contains(tile)) ++count;
  }
  return count;
}

void SearchOffline::countRegion(const std::string& regionId, const std::set<TileCoord>& oldTiles,
                                const VariantTiles& tiles, const std::set<TileCoord>& created) {
  for (const auto& [tile, data] : tiles) {
    uint64_t* refCount = nullptr;
    if (isBoundaryTile(tile)) {
      if (auto entry = boundaryTiles_.find(tile); entry != boundaryTiles_.end())
        refCount = &entry->second.refCount;
    } else if (auto entry = addressTiles_.find(tile); entry != addressTiles_.end()) {
      refCount = &entry->second.refCount;
    }
    if (!refCount) continue;  // failed to open: not counted
    if (created.contains(tile)) {
      // A tile that failed before may already sit in other regions' sets.
      *refCount = regionsHolding(tile, regionId) + 1;
    } else if (!oldTiles.contains(tile)) {
      ++*refCount;
    }
  }
}

std::vector<SearchOffline::TileError> SearchOffline::addOrUpdateRegion(const std::string& regionId,
                                                                       const VariantTiles& tiles) {
  std::vector<TileError> boundaryErrors;
  std::vector<TileError> addressErrors;
  {
    common::MutexLock lock(tilesMutex_);
    const std::set<TileCoord> oldTiles = regions_[regionId];

    // Lost tiles: boundary tiles first, then address tiles, each in tile order.
    for (const auto& tile : oldTiles) {
      if (isBoundaryTile(tile) && !tiles.contains(tile)) releaseBoundaryTile(tile);
    }
    for (const auto& tile : oldTiles) {
      if (!isBoundaryTile(tile) && !tiles.contains(tile)) releaseAddressTile(tile);
    }

    // Boundary tiles that are new or have new data.
    std::vector<OpenedBoundary> opened;
    const auto addressBegin = tiles.upper_bound(kLastBoundaryTile);
    for (auto it = tiles.begin(); it != addressBegin; ++it) {
      const TileCoord& tile = it->first;
      const common::SharedTileData& data = it->second;
      if (auto known = boundaryTiles_.find(tile);
          known != boundaryTiles_.end() && known->second.data == data) {
        continue;
      }
      const std::string name = toString(tile);
      openGuarded(name, boundaryErrors, [&] {
        auto context =
            std::make_shared<::search::AdmBoundariesContext>(fileDescriptorOf(data), name);
        opened.push_back({tile, data, std::move(context)});
      });
    }

    // Address tiles that need a worker (again).
    std::map<TileCoord, common::SharedTileData> pending;
    for (auto it = addressBegin; it != tiles.end(); ++it) {
      auto known = addressTiles_.find(it->first);
      if (known == addressTiles_.end() || known->second.data != it->second) {
        pending.emplace(it->first, it->second);
      }
    }
    std::set<TileCoord> created;
    if (!opened.empty()) {
      for (const auto& [tile, info] : addressTiles_) {
        if (!info.worker || !info.parent) pending.try_emplace(tile, info.data);
      }
      for (auto& boundary : opened) {
        auto [entry, inserted] = boundaryTiles_.try_emplace(boundary.tile);
        if (inserted) created.insert(boundary.tile);
        auto& info = entry->second;
        info.data = std::move(boundary.data);
        info.context = std::move(boundary.context);
        if (info.worker) search_.RemoveWorker(info.worker);
        info.worker = nullptr;
        info.name.clear();
        for (const auto& addressTile : info.addressTiles)
          pending.try_emplace(addressTile, addressTiles_.at(addressTile).data);
      }
    }

    // Address workers, each over the context of its parent boundary tile.
    for (const auto& tileAndData : pending) {
      const TileCoord& tile = tileAndData.first;
      const common::SharedTileData& data = tileAndData.second;
      auto parent = kvist::util::TileCoverage::FindParentBoundary(boundaryTiles_, tile);
      std::unique_ptr<api::Worker> worker;
      if (parent != boundaryTiles_.end()) {
        const std::string name = toString(tile);
        const bool opened = openGuarded(name, addressErrors, [&] {
          worker = std::make_unique<api::WorkerAddr>(fileDescriptorOf(data), name,
                                                     parent->second.context);
        });
        if (!opened) continue;
      }
      auto [entry, inserted] = addressTiles_.try_emplace(tile);
      if (inserted) created.insert(tile);
      auto& info = entry->second;
      dropAddressWorker(tile, info);
      if (worker) {
        info.name = worker->Name();
        parent->second.addressTiles.insert(tile);
        info.parent = parent->first;
        info.worker = search_.AddRegion(std::move(worker));
      }
      info.data = data;
    }

    // A boundary tile is searched for places while no address tile hangs under it.
    for (auto& [tile, info] : boundaryTiles_) {
      if (!info.addressTiles.empty() && info.worker) {
        search_.RemoveWorker(info.worker);
        info.worker = nullptr;
        info.name.clear();
      } else if (info.addressTiles.empty() && !info.worker) {
        auto worker = std::make_unique<api::WorkerPlaces>(info.context);
        info.name = worker->Name();
        info.worker = search_.AddRegion(std::move(worker));
      }
    }

    countRegion(regionId, oldTiles, tiles, created);

    std::set<TileCoord> held;
    for (const auto& entry : tiles)
      held.insert(held.end(), entry.first);
    if (held.empty()) {
      regions_.erase(regionId);
    } else {
      regions_[regionId] = std::move(held);
    }
  }

  if (eventsSender_) {
    common::callGuarded("The region update event", [&] {
      eventsSender_->onUpdateRegion(dataset_, version_, regionId, stringifyTileCoords(tiles));
    });
  }
  boundaryErrors.insert(boundaryErrors.end(), std::make_move_iterator(addressErrors.begin()),
                        std::make_move_iterator(addressErrors.end()));
  return boundaryErrors;
}

void SearchOffline::removeRegion(const std::string& regionId) {
  {
    common::MutexLock lock(tilesMutex_);
    if (!regions_.contains(regionId)) return;
  }
  addOrUpdateRegion(regionId, {});
}

std::optional<SearchOffline::TileState> SearchOffline::tileState(const TileCoord& tile) const {
  common::MutexLock lock(tilesMutex_);
  if (auto entry = boundaryTiles_.find(tile); entry != boundaryTiles_.end())
    return TileState{entry->second.refCount, entry->second.worker};
  if (auto entry = addressTiles_.find(tile); entry != addressTiles_.end())
    return TileState{entry->second.refCount, entry->second.worker};
  return std::nullopt;
}

}  // namespace lumora::search
