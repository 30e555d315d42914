// Region loads of the directory tile store: a region package fetched, then
// written in as one region.
#include "platform/common/bindings/region_package.hpp"
#include "platform/common/bindings/tile_store.hpp"
#include "platform/common/guarded_call.hpp"

namespace lumora::common::bindings {

std::shared_ptr<Cancelable> TileStore::loadTileRegion(std::string id, TileRegionLoadOptions options,
                                                      ProgressCallback progress,
                                                      RegionCallback finished) {
  RegionPackageFetch fetch;
  fetch.source = std::move(options.source);
  fetch.networkAllowed = options.networkRestriction != NetworkRestriction::DisallowAll;
  fetch.progress = [self = shared_from_this(), id, progress = std::move(progress)](
                       uint64_t completed, uint64_t required) {
    const TileRegionLoadProgress state{completed, required};
    self->notifyObservers(
        [&](TileStoreObserver& observer) { observer.onRegionLoadProgress(id, state); });
    if (progress) progress(state);
  };
  fetch.finished = [self = shared_from_this(), id = std::move(id), finished = std::move(finished)](
                       Expected<std::vector<PackagedTile>, TileRegionError> tiles) mutable {
    if (!tiles) {
      const Expected<TileRegion, TileRegionError> failed = makeUnexpected(tiles.error());
      self->notifyObservers(
          [&](TileStoreObserver& observer) { observer.onRegionLoadFinished(id, failed); });
      if (finished)
        callGuarded(
            "Tile region callback", [&] { finished(failed); }, "tile-store");
      return;
    }
    RegionContents contents;
    for (auto& tile : *tiles)
      contents[tile.variant][tile.coord] = TileBytes{std::move(tile.bytes)};
    self->putTileRegion(std::move(id), std::move(contents), std::move(finished));
  };
  return fetchRegionPackage(std::move(fetch));
}

}  // namespace lumora::common::bindings
