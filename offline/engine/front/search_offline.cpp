/*
 * Keeps the offline front's tile tables in step with the regions that hold each tile, and turns
 * each region update into worker changes in the shared registry, all under one mutex. An update
 * first releases the tiles the region lost. It then opens the boundary tiles that are new or carry
 * new data, builds address workers over the context of each address tile's nearest boundary
 * ancestor, and gives every boundary tile without address children a places worker. Counts are set
 * last, from the tiles that actually opened, and the region's tile set is then stored or erased.
 * The registry's Changes object makes all worker swaps of one update visible to searches together,
 * when the locked block ends.
 */
#include "lumora/offline/engine/front/search_offline.hpp"

#include <utility>

#include "lumora/offline/engine/front/region_workers.hpp"
#include "lumora/offline/engine/front/tile_coverage.hpp"
#include "lumora/platform/common/guarded_call.hpp"

namespace lumora::search {
namespace {

using common::TileCoord;

// Runs one step of opening a tile; any failure becomes that tile's error.
template <typename Step>
bool openGuarded(const std::string& tileName, std::vector<SearchOffline::TileError>& errors,
                 Step&& step) {
  // Returns true when step finishes; otherwise the message of whatever it threw is recorded under
  // tileName and false comes back, so the caller skips that tile.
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

// The tile's hold in one of the two tile tables; null when it has none.
template <typename Table>
auto* holdIn(Table& table, const TileCoord& tile) {
  auto entry = table.find(tile);
  // The pointer aims into the map entry and is valid only until that entry is erased.
  return entry == table.end() ? nullptr : &entry->second.hold;
}

int fileDescriptorOf(const common::SharedTileData& data) {
  // A null data handle becomes the bad-access exception, which openGuarded records as this tile's
  // error.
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

// Takes the address worker out of the registry and unlinks the tile from its parent's child set,
// so the parent no longer counts it when deciding on a places worker; the tile's entry, data and
// count stay.
void SearchOffline::dropAddressWorker(const TileCoord& tile, TileInfo& info) {
  info.hold.dropWorker();
  if (info.parent) {
    // The parent is looked up rather than assumed, and an absent parent only skips the unlink.
    if (auto parent = boundaryTiles_.find(*info.parent); parent != boundaryTiles_.end())
      parent->second.addressTiles.erase(tile);
    info.parent.reset();
  }
}

void SearchOffline::releaseTile(const TileCoord& tile) {
  if (!isBoundaryTile(tile)) {
    auto entry = addressTiles_.find(tile);
    // A tile with no entry (it never opened) is ignored; release is false while other regions
    // still count the tile, so only the last one erases the entry.
    if (entry == addressTiles_.end() || !entry->second.hold.release()) return;
    dropAddressWorker(tile, entry->second);
    addressTiles_.erase(entry);
    return;
  }
  auto entry = boundaryTiles_.find(tile);
  if (entry == boundaryTiles_.end() || !entry->second.hold.release()) return;
  // The address tiles under it keep their entries, without a worker, until a
  // boundary tile opens again.
  for (const auto& child : std::exchange(entry->second.addressTiles, {}))
    dropAddressWorker(child, addressTiles_.at(child));
  boundaryTiles_.erase(entry);
}

// Counts from the stored region sets, which list tiles even when they failed to open, so a tile
// opened late gets every region that already asked for it.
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
    TileHold* hold =
        isBoundaryTile(tile) ? holdIn(boundaryTiles_, tile) : holdIn(addressTiles_, tile);
    if (!hold) continue;  // failed to open: not counted
    // An entry made in this update gets its count outright; e.g. a tile that failed in regions A
    // and B and now opens for C gets 2 + 1 = 3.
    if (created.contains(tile)) {
      // A tile that failed before may already sit in other regions' sets.
      hold->holdFor(regionsHolding(tile, regionId) + 1);
    } else if (!oldTiles.contains(tile)) {
      // A tile the region held before is already counted; one newly added to an existing entry
      // counts once more.
      hold->holdOnceMore();
    }
  }
}

std::vector<SearchOffline::TileError> SearchOffline::addOrUpdateRegion(const std::string& regionId,
                                                                       const VariantTiles& tiles) {
  std::vector<TileError> boundaryErrors;
  std::vector<TileError> addressErrors;
  {
    common::MutexLock lock(tilesMutex_);
    // Searches meet the update's workers all at once, when it ends.
    const api::Search::Changes workerChanges(search_);
    // A copy, since regions_[regionId] is overwritten at the end; operator[] inserts an empty set
    // for an unknown region.
    const std::set<TileCoord> oldTiles = regions_[regionId];

    // Lost tiles: boundary tiles first, then address tiles, each in tile order.
    for (const auto& tile : oldTiles) {
      if (isBoundaryTile(tile) && !tiles.contains(tile)) releaseTile(tile);
    }
    for (const auto& tile : oldTiles) {
      if (!isBoundaryTile(tile) && !tiles.contains(tile)) releaseTile(tile);
    }

    // Boundary tiles that are new or have new data.
    std::vector<OpenedBoundary> opened;
    // Tiles are ordered by coordinate and boundary tiles are exactly those up to
    // kLastBoundaryTile, so this splits the map into its boundary part and its address part.
    const auto addressBegin = tiles.upper_bound(kLastBoundaryTile);
    for (auto it = tiles.begin(); it != addressBegin; ++it) {
      const TileCoord& tile = it->first;
      const common::SharedTileData& data = it->second;
      if (auto known = boundaryTiles_.find(tile);
          known != boundaryTiles_.end() && known->second.data == data) {
        continue;
      }
      const std::string name = toString(tile);
      // Contexts are collected in `opened` before any table changes, so a boundary tile that fails
      // keeps its earlier entry untouched.
      openGuarded(name, boundaryErrors, [&] {
        auto context = std::make_shared<::search::AdmBoundariesContext>(fileDescriptorOf(data),
                                                                        name, polygons_);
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
    // When a boundary tile opened, parents may change: every address tile, of any region, without
    // a worker or parent is retried, and every child of a reopened boundary is rebuilt over the
    // new context.
    if (!opened.empty()) {
      for (const auto& [tile, info] : addressTiles_) {
        if (!info.hold.worker() || !info.parent) pending.try_emplace(tile, info.data);
      }
      for (auto& boundary : opened) {
        auto [entry, inserted] = boundaryTiles_.try_emplace(boundary.tile);
        if (inserted) created.insert(boundary.tile);
        auto& info = entry->second;
        info.data = std::move(boundary.data);
        info.context = std::move(boundary.context);
        // The places worker still reads the old context; the loop below gives it a new one if the
        // tile stays childless.
        info.hold.dropWorker();
        for (const auto& addressTile : info.addressTiles)
          pending.try_emplace(addressTile, addressTiles_.at(addressTile).data);
      }
    }

    // Address workers, each over the context of its parent boundary tile.
    for (const auto& tileAndData : pending) {
      const TileCoord& tile = tileAndData.first;
      const common::SharedTileData& data = tileAndData.second;
      // Looks for the ancestor at zoom 5 down to 1; e.g. tile 7/70/40 first tries 5/17/10 (70 >>
      // 2, 40 >> 2).
      auto parent = kvist::util::TileCoverage::FindParentBoundary(boundaryTiles_, tile);
      std::unique_ptr<api::Worker> worker;
      // With no parent the tile still gets an entry and its data, but no worker.
      if (parent != boundaryTiles_.end()) {
        const std::string name = toString(tile);
        const bool opened = openGuarded(name, addressErrors, [&] {
          worker = std::make_unique<api::WorkerAddr>(fileDescriptorOf(data), name,
                                                     parent->second.context, sets_);
        });
        // On failure, an existing entry keeps its old worker, and a new tile gets no entry, so
        // countRegion leaves it uncounted.
        if (!opened) continue;
      }
      auto [entry, inserted] = addressTiles_.try_emplace(tile);
      if (inserted) created.insert(tile);
      auto& info = entry->second;
      // Removes the previous worker and parent link before the new ones are set.
      dropAddressWorker(tile, info);
      if (worker) {
        parent->second.addressTiles.insert(tile);
        info.parent = parent->first;
        info.hold.setWorker(search_, std::move(worker));
      }
      info.data = data;
    }

    // A boundary tile is searched for places while no address tile hangs under it.
    for (auto& entry : boundaryTiles_) {
      auto& info = entry.second;
      // An existing places worker is kept as it is; one is built only for a childless tile that
      // has none.
      if (!info.addressTiles.empty()) {
        info.hold.dropWorker();
      } else if (!info.hold.worker()) {
        info.hold.setWorker(search_, std::make_unique<api::WorkerPlaces>(info.context, sets_));
      }
    }

    // Runs after all opening, because holdIn finds entries only for tiles that opened.
    countRegion(regionId, oldTiles, tiles, created);

    std::set<TileCoord> held;
    // Tiles come in order, so each insert goes at the end hint.
    for (const auto& entry : tiles)
      held.insert(held.end(), entry.first);
    if (held.empty()) {
      // An emptied region leaves regions_, which is how removeRegion later finds it unknown.
      regions_.erase(regionId);
    } else {
      regions_[regionId] = std::move(held);
    }
  }

  // Sent after the lock is let go; a throwing sender cannot lose the returned errors.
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
    // The lock is let go first, since addOrUpdateRegion takes the same mutex; an unknown region
    // sends no event.
    if (!regions_.contains(regionId)) return;
  }
  addOrUpdateRegion(regionId, {});
}

std::optional<SearchOffline::TileState> SearchOffline::tileState(const TileCoord& tile) const {
  common::MutexLock lock(tilesMutex_);
  const TileHold* hold =
      isBoundaryTile(tile) ? holdIn(boundaryTiles_, tile) : holdIn(addressTiles_, tile);
  if (!hold) return std::nullopt;
  return TileState{hold->refCount(), hold->worker()};
}

}  // namespace lumora::search
