// Feeds the offline regions store from a tile store: loads every stored region
// once at creation, then each region whose download finishes, and drops
// removed ones. Holds both stores weakly.
#pragma once

#include <memory>
#include <string>

#include "lumora/offline/engine/regions/offline_regions_store.hpp"
#include "lumora/platform/common/tile_store.hpp"

namespace lumora::search {

class TileStoreObserver final : public common::TileStoreObserver {
 public:
  // Starts loading the regions the tile store already holds; `completion` is
  // released once all of that loading has finished.
  TileStoreObserver(std::weak_ptr<common::TileStore> tileStore,
                    std::weak_ptr<OfflineRegionsStore> regionsStore,
                    std::shared_ptr<void> completion);

  void onRegionLoadProgress(const std::string& id,
                            const common::TileRegionLoadProgress& progress) override;
  void onRegionLoadFinished(
      const std::string& id,
      const common::Expected<common::TileRegion, common::TileRegionError>& region) override;
  void onRegionRemoved(const std::string& id) override;
  void onRegionGeometryChanged(const std::string& id, const feature::value& geometry) override;
  void onRegionMetadataChanged(const std::string& id, const feature::value& value) override;

 private:
  std::weak_ptr<common::TileStore> tileStore_;
  std::weak_ptr<OfflineRegionsStore> regionsStore_;
};

}  // namespace lumora::search
