// The tile store as its readers see it: the regions it holds, their tiles per
// variant, tile loads, and observers of region changes. Every callback runs
// once, on a thread of the store, never inside the call that asked for it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/tile_data.hpp"
#include "lumora/platform/common/tile_store_observer.hpp"
#include "lumora/platform/common/tile_types.hpp"

namespace lumora::common {

using TileCoords = std::set<TileCoord>;

class TileStore {
 public:
  using GroupsCallback = std::function<void(Expected<std::vector<TileRegion>, TileStoreError>)>;
  using GroupTilesCallback =
      std::function<void(Expected<std::map<TileVariant, TileCoords>, TileStoreError>)>;
  using LoadTileCallback = std::function<void(uint64_t loadId, TileStoreLoadResult)>;

  virtual ~TileStore() = default;

  virtual void listGroups(TileStoreGroupType type, GroupsCallback callback) = 0;
  virtual void getGroupTiles(const TileStoreGroupIdentifier& group,
                             GroupTilesCallback callback) = 0;
  // Returns an id distinct for each call; the callback receives it with the tile.
  virtual uint64_t loadTile(const TileVariant& variant, const TileCoord& coord,
                            const TileLoadOptions& options, LoadTileCallback callback) = 0;
  // An observer added twice is held once.
  virtual void addObserver(std::shared_ptr<TileStoreObserver> observer) = 0;
  virtual void removeObserver(const std::shared_ptr<TileStoreObserver>& observer) = 0;
};

}  // namespace lumora::common
