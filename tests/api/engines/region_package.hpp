// A region package as the tile store loads it, from a folder or a loopback
// server: a list of tile file names and the files, all of the places data;
// and what one load of a package reported.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/api/engines/search_tile_store.hpp"
#include "lumora/platform/common/bindings/region_package.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"

namespace LumoraSearch::test {

struct RegionPackage {
  inline static const lumora::common::TileVariant kPlaces{2, "places", "1"};

  lumora::common::TileVariant variant = kPlaces;           // of every tile added
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::string list;

  void add(lumora::common::TileCoord coord, std::string bytes) {
    const auto name = lumora::common::bindings::tileFileName(variant, coord);
    list += name + "\n";
    files.emplace_back(name, std::move(bytes));
  }
  void add(lumora::common::TileCoord coord, const std::vector<uint8_t>& bytes) {
    add(coord, std::string(bytes.begin(), bytes.end()));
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

// What one load reported, as the store's threads reported it.
struct LoadJournal {
  void progress(const lumora::common::TileRegionLoadProgress& p) {
    std::lock_guard lock(mutex);
    steps.emplace_back(p.completedTileCount, p.requiredTileCount);
  }
  void finish(SearchTileStore::RegionResult r) {
    std::lock_guard lock(mutex);
    EXPECT_FALSE(result) << "finished twice";
    result = std::move(r);
    changed.notify_all();
  }
  SearchTileStore::RegionResult waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_until(lock, deadline, [&] { return result.has_value(); }));
    return result.value_or(
        lumora::common::makeUnexpected(TileRegionError{TileRegionError::Case::other, "no answer"}));
  }
  SearchTileStore::RegionResult wait() {
    return waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<uint64_t, uint64_t>> steps;
  std::optional<SearchTileStore::RegionResult> result;
};

}  // namespace LumoraSearch::test
