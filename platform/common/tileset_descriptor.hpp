// Names the tile data to download with a region: the zoom levels wanted of
// each tile variant.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/tile_types.hpp"

namespace lumora::common {

class TilesetDescriptor {
 public:
  using ZoomLevels = std::set<uint8_t>;
  static constexpr uint8_t kMaxZoom = 22;

  // Fails with a text when `tilesets` is empty, or a variant has no zoom
  // level or one above kMaxZoom.
  static Expected<std::shared_ptr<const TilesetDescriptor>, std::string> create(
      std::map<TileVariant, ZoomLevels> tilesets);

  const std::map<TileVariant, ZoomLevels>& tilesets() const { return tilesets_; }

 private:
  explicit TilesetDescriptor(std::map<TileVariant, ZoomLevels> tilesets)
      : tilesets_(std::move(tilesets)) {}

  std::map<TileVariant, ZoomLevels> tilesets_;
};

}  // namespace lumora::common
