// A region package as the tile store loads it, from a folder or a loopback
// server: a list of tile file names and the files, all of the places data.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/bindings/region_package.hpp"
#include "platform/common/bindings/tile_store_layout.hpp"

namespace LumoraSearch::test {

struct RegionPackage {
  inline static const lumora::common::TileVariant kPlaces{2, "places", "1"};

  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::string list;

  void add(lumora::common::TileCoord coord, std::string bytes) {
    const auto name = lumora::common::bindings::tileFileName(kPlaces, coord);
    list += name + "\n";
    files.emplace_back(name, std::move(bytes));
  }
  void writeTo(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / lumora::common::bindings::kRegionPackageList, std::ios::binary) << list;
    for (const auto& [name, bytes] : files)
      std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  // The list or file that `path` names under `prefix`; nothing for others.
  const std::string* find(const std::string& prefix, const std::string& path) const {
    if (path == prefix + "/" + std::string(lumora::common::bindings::kRegionPackageList))
      return &list;
    for (const auto& [name, bytes] : files)
      if (path == prefix + "/" + name) return &bytes;
    return nullptr;
  }
};

}  // namespace LumoraSearch::test
