/*
 * Hands the contents to a tile store opened on the folder and blocks on a promise until the
 * store's completion callback reports whether it took them.
 */
#include "tools/demo_region/write_region.hpp"

#include <future>
#include <stdexcept>

namespace demoregion {

void WriteRegion(const std::filesystem::path& storeFolder, const std::string& regionId,
                 lumora::common::bindings::RegionContents contents) {
  const auto store = lumora::common::bindings::TileStore::createForPath(storeFolder);
  std::promise<bool> stored;
  store->putTileRegion(regionId, std::move(contents),
                       [&](auto result) { stored.set_value(result.hasValue()); });
  // Waiting here keeps the promise alive for the callback, which captures it by reference.
  if (!stored.get_future().get())
    throw std::runtime_error("the tile store in " + storeFolder.string() +
                             " did not take the region");
}

}  // namespace demoregion
