// Region packages: what a tile store loads a region from. A package is a
// folder, or an https URL (http only to this machine), holding:
//   tiles.list   the tile files of the region, one name a line, named as
//                the store names tile files (tile_store_layout.hpp);
//   <name>       each listed tile file.
// Names that the layout does not make are refused, so a package can only
// name files inside itself; in a folder, only regular files are read, never
// through a link.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumora/platform/common/cancelable.hpp"
#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/tile_types.hpp"

namespace lumora::common::bindings {

inline constexpr std::string_view kRegionPackageList = "tiles.list";

struct PackagedTile {
  std::string fileName;
  TileVariant variant;
  TileCoord coord;
};

// The tiles a list names, in list order; an error text for a name the
// layout does not make, a repeated name, or a list too long.
Expected<std::vector<PackagedTile>, std::string> parseRegionPackageList(std::string_view text);

struct RegionPackageFetch {
  std::string source;
  bool networkAllowed = true;
  // Once the list is read: the empty folder to write the tiles to. It is
  // the caller's, to keep or to remove whatever the fetch's end.
  std::function<Expected<std::filesystem::path, TileRegionError>()> makeFolder;
  // After the list, then after each tile: tiles fetched so far and in all.
  std::function<void(uint64_t completed, uint64_t required)> progress;
  // Once, with the tiles written and synced to the folder, or why the
  // package could not be read.
  std::function<void(Expected<std::vector<PackagedTile>, TileRegionError>)> finished;
};

// Starts fetching on threads of the library, one step at a time, a tile
// streamed from its source to its file, so memory stays flat whatever the
// package's size; never answers inside the call. Cancelling ends the fetch
// with Canceled at once, even within a tile, unless it has already finished.
std::shared_ptr<Cancelable> fetchRegionPackage(RegionPackageFetch fetch);

}  // namespace lumora::common::bindings
