#include "lumora/offline/engine/regions/tile_store_observer.hpp"

#include <atomic>
#include <functional>
#include <vector>

#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {
namespace {

using DeliveryCallback = std::function<void(const std::string&, RegionTiles)>;
// A region's tiles as the tile store lists them, per variant.
using TileListing = std::map<common::TileVariant, std::set<common::TileCoord>>;

// Numbers every region load and removal as it starts, so that the regions
// store can drop a load that a newer one has overtaken.
RegionGeneration nextGeneration() {
  static std::atomic<RegionGeneration> counter{0};
  return ++counter;
}

// The shared state of one region load, held by each of its pending tile loads.
struct ObtainTilesRequest {
  std::weak_ptr<common::TileStore> tileStore;
  std::string regionId;
  TileListing listing;  // of the search variants loaded
  bool incomplete LUMORA_GUARDED_BY(mutex) = false;
  std::vector<common::TileVariant> variants LUMORA_GUARDED_BY(mutex);
  std::map<uint64_t, std::pair<uint32_t, common::TileCoord>> pendingLoads LUMORA_GUARDED_BY(mutex);
  std::map<uint32_t, VariantTiles> loadedTiles LUMORA_GUARDED_BY(mutex);
  DeliveryCallback callback;
  common::Mutex mutex;
};

DeliveryCallback deliverTo(std::weak_ptr<OfflineRegionsStore> regionsStore,
                           std::shared_ptr<void> completion = {}) {
  return [regionsStore = std::move(regionsStore), completion = std::move(completion),
          generation = nextGeneration()](const std::string& regionId, RegionTiles tiles) {
    auto store = regionsStore.lock();
    if (!store) return;
    common::callGuarded("An offline region update",
                        [&] { store->addOrUpdateRegion(regionId, std::move(tiles), generation); });
  };
}

void keepSearchVariants(TileListing& listing) {
  std::erase_if(listing, [](const auto& entry) { return entry.first.kind != kSearchTileKind; });
}

void loadRegionTiles(const std::shared_ptr<common::TileStore>& tileStore,
                     const std::string& regionId, DeliveryCallback callback, TileListing variants);

// A tile that failed to load may have gone with the region's older content,
// replaced (at another data version, say) while the load ran. The region is
// listed again: when its tiles changed, the load starts over on the new
// listing, so the region never passes through what a delivery of the gaps
// would make of it (no tiles at all, for a new data version); otherwise what
// loaded is delivered. A region that is gone delivers nothing: its removal
// follows.
void deliverOrStartOver(const std::shared_ptr<ObtainTilesRequest>& request, RegionTiles tiles) {
  auto tileStore = request->tileStore.lock();
  if (!tileStore) {
    request->callback(request->regionId, std::move(tiles));
    return;
  }
  auto relisted = [tileStore, request, tiles = std::move(tiles)](auto listed) mutable {
    if (!listed) return;
    keepSearchVariants(*listed);
    if (*listed == request->listing) {
      request->callback(request->regionId, std::move(tiles));
    } else {
      loadRegionTiles(tileStore, request->regionId, std::move(request->callback),
                      std::move(*listed));
    }
  };
  tileStore->getGroupTiles({common::TileStoreGroupType::Region, request->regionId},
                           std::move(relisted));
}

void onTileLoaded(const std::shared_ptr<ObtainTilesRequest>& request, uint64_t loadId,
                  const common::TileStoreLoadResult& result) {
  RegionTiles tiles;
  bool incomplete = false;
  {
    common::MutexLock lock(request->mutex);
    auto pending = request->pendingLoads.find(loadId);
    if (pending != request->pendingLoads.end()) {
      if (result && *result && !(*result)->is<common::TileStoreDataError>()) {
        const auto& [index, coord] = pending->second;
        request->loadedTiles[index][coord] = *result;
      } else {
        request->incomplete = true;
      }
      request->pendingLoads.erase(pending);
    }
    if (!request->pendingLoads.empty()) return;
    for (auto& [index, variantTiles] : request->loadedTiles) {
      tiles[request->variants[index]] = std::move(variantTiles);
    }
    incomplete = request->incomplete;
  }
  if (incomplete) {
    deliverOrStartOver(request, std::move(tiles));
  } else {
    request->callback(request->regionId, std::move(tiles));
  }
}

void loadRegionTiles(const std::shared_ptr<common::TileStore>& tileStore,
                     const std::string& regionId, DeliveryCallback callback, TileListing variants) {
  keepSearchVariants(variants);
  if (variants.empty()) {
    callback(regionId, {});
    return;
  }
  auto request = std::make_shared<ObtainTilesRequest>();
  request->tileStore = tileStore;
  request->regionId = regionId;
  request->listing = variants;
  request->callback = std::move(callback);
  const common::TileLoadOptions options{{}, common::TileDataDomain::Search, 255};

  common::MutexLock lock(request->mutex);
  for (const auto& [variant, coords] : variants) {
    const auto index = static_cast<uint32_t>(request->variants.size());
    request->variants.push_back(variant);
    for (const auto& coord : coords) {
      const uint64_t loadId = tileStore->loadTile(
          variant, coord, options, [request](uint64_t id, common::TileStoreLoadResult result) {
            onTileLoaded(request, id, result);
          });
      request->pendingLoads[loadId] = {index, coord};
    }
  }
  if (!request->pendingLoads.empty()) return;
  // Variants without tiles start no load: deliver the region as holding none.
  lock.unlock();
  request->callback(request->regionId, {});
}

void getOfflineRegionData(const std::shared_ptr<common::TileStore>& tileStore,
                          const std::string& regionId, DeliveryCallback callback) {
  tileStore->getGroupTiles(
      {common::TileStoreGroupType::Region, regionId},
      [tileStore, regionId, callback = std::move(callback)](auto variants) mutable {
        if (!variants) return;
        loadRegionTiles(tileStore, regionId, std::move(callback), std::move(*variants));
      });
}

}  // namespace

TileStoreObserver::TileStoreObserver(std::weak_ptr<common::TileStore> tileStore,
                                     std::weak_ptr<OfflineRegionsStore> regionsStore,
                                     std::shared_ptr<void> completion)
    : tileStore_(std::move(tileStore)), regionsStore_(std::move(regionsStore)) {
  auto store = tileStore_.lock();
  if (!store) return;
  store->listGroups(
      common::TileStoreGroupType::Region,
      [store, regionsStore = regionsStore_, completion = std::move(completion)](auto regions) {
        if (!regions) return;
        for (const auto& region : *regions) {
          getOfflineRegionData(store, region.id, deliverTo(regionsStore, completion));
        }
      });
}

void TileStoreObserver::onRegionLoadProgress(const std::string&,
                                             const common::TileRegionLoadProgress&) {}

void TileStoreObserver::onRegionLoadFinished(
    const std::string& id,
    const common::Expected<common::TileRegion, common::TileRegionError>& region) {
  if (!region) return;
  if (auto store = tileStore_.lock()) getOfflineRegionData(store, id, deliverTo(regionsStore_));
}

void TileStoreObserver::onRegionRemoved(const std::string& id) {
  const RegionGeneration generation = nextGeneration();
  auto store = regionsStore_.lock();
  if (!store) return;
  common::callGuarded("An offline region removal", [&] { store->removeRegion(id, generation); });
}

void TileStoreObserver::onRegionGeometryChanged(const std::string&, const feature::value&) {}
void TileStoreObserver::onRegionMetadataChanged(const std::string&, const feature::value&) {}

}  // namespace lumora::search
