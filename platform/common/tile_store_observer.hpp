// What a tile store tells about its regions. Calls arrive on the store's
// threads, possibly several at once.
#pragma once

#include <string>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/feature_value.hpp"
#include "lumora/platform/common/tile_types.hpp"

namespace lumora::common {

class TileStoreObserver {
 public:
  virtual ~TileStoreObserver() = default;

  virtual void onRegionLoadProgress(const std::string& id,
                                    const TileRegionLoadProgress& progress) = 0;
  virtual void onRegionLoadFinished(const std::string& id,
                                    const Expected<TileRegion, TileRegionError>& region) = 0;
  virtual void onRegionRemoved(const std::string& id) = 0;
  // The geometry is a GeoJSON geometry object.
  virtual void onRegionGeometryChanged(const std::string& id, const feature::value& geometry) = 0;
  virtual void onRegionMetadataChanged(const std::string& id, const feature::value& value) = 0;
};

}  // namespace lumora::common
