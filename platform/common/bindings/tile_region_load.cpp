// Region loads of the directory tile store: a region package fetched, then
// written in as one region.
#include "lumora/platform/common/bindings/region_package.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"

namespace lumora::common::bindings {
namespace {

// A load refused at once: nothing to stop.
struct RefusedLoad final : Cancelable {
  void cancel() override {}
};

}  // namespace

std::shared_ptr<Cancelable> TileStore::loadTileRegion(std::string id, TileRegionLoadOptions options,
                                                      ProgressCallback progress,
                                                      RegionCallback finished) {
  // Nothing is fetched, and no progress told, for a region that could not
  // be kept.
  if (auto refusal = cannotKeep(id)) {
    enqueueWrite([self = shared_from_this(), id = std::move(id), refusal = std::move(*refusal),
                  finished = std::move(finished)] {
      self->finishWrite(id, makeUnexpected(refusal), finished);
    });
    return std::make_shared<RefusedLoad>();
  }
  // The tiles go straight to a scratch folder of the store, which then goes
  // in whole; a failed or canceled load leaves nothing behind.
  auto staged = std::make_shared<std::unique_ptr<StagedRegion>>();
  RegionPackageFetch fetch;
  fetch.source = std::move(options.source);
  fetch.networkAllowed = options.networkRestriction != NetworkRestriction::DisallowAll;
  fetch.makeFolder = [self = shared_from_this(),
                      staged]() -> Expected<std::filesystem::path, TileRegionError> {
    auto made = self->stageRegion();
    if (!made) return makeUnexpected(std::move(made).error());
    *staged = std::move(*made);
    return (*staged)->folder();
  };
  fetch.progress = [self = shared_from_this(), id, progress = std::move(progress)](
                       uint64_t completed, uint64_t required) {
    const TileRegionLoadProgress state{completed, required};
    self->notifyObservers(
        [&](TileStoreObserver& observer) { observer.onRegionLoadProgress(id, state); });
    if (progress) progress(state);
  };
  fetch.finished = [self = shared_from_this(), id = std::move(id), staged,
                    finished = std::move(finished)](
                       Expected<std::vector<PackagedTile>, TileRegionError> tiles) mutable {
    if (tiles) return self->putStagedRegion(std::move(id), std::move(*staged), std::move(finished));
    staged->reset();
    self->finishWrite(id, makeUnexpected(tiles.error()), finished);
  };
  return fetchRegionPackage(std::move(fetch));
}

}  // namespace lumora::common::bindings
