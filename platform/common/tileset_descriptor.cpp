/*
 * Checks a map of tile variants to zoom levels and only then wraps it in a descriptor that is
 * shared and never changed; the first variant that fails ends the check with a text naming its
 * kind, dataset and version.
 */
#include "lumora/platform/common/tileset_descriptor.hpp"

namespace lumora::common {

Expected<std::shared_ptr<const TilesetDescriptor>, std::string> TilesetDescriptor::create(
    std::map<TileVariant, ZoomLevels> tilesets) {
  if (tilesets.empty()) return makeUnexpected(std::string("A tileset descriptor needs a tileset"));
  for (const auto& [variant, zooms] : tilesets) {
    const std::string name = "Tileset " + std::to_string(variant.kind) + " of dataset \"" +
                             variant.dataset + "\" version \"" + variant.version + "\"";
    if (zooms.empty()) return makeUnexpected(name + " has no zoom level");
    // The set is sorted, so its last element is the highest level asked for.
    if (*zooms.rbegin() > kMaxZoom) {
      return makeUnexpected(name + " asks for zoom level " + std::to_string(*zooms.rbegin()) +
                            ", above " + std::to_string(kMaxZoom));
    }
  }
  return std::shared_ptr<const TilesetDescriptor>(new TilesetDescriptor(std::move(tilesets)));
}

}  // namespace lumora::common
