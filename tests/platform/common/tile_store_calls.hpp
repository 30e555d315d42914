// Calls on a tile store that wait for their one answer, and a temporary
// folder to keep a store in: what the tile-store tests share.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lumora/platform/common/bindings/tile_store.hpp"

namespace lumora::common::bindings {

// Bounds every Answer::get and the tests' own condition-variable waits, so a lost answer fails the
// test instead of blocking the whole run.
inline constexpr auto kPatience = std::chrono::seconds(30);  // only a hang reaches it

// A fresh, uniquely named folder under gtest's temporary directory, deleted with all its contents
// when the object goes out of scope.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must live in a writable
    // std::string passed through data().
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "tiles-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // remove_all is recursive, so any store folder a test made inside goes with it.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Waits for the one answer of an asynchronous call and checks that it came
// from another thread, so never from inside the call.
template <typename T>
class Answer {
 public:
  // The lambda captures this, so the Answer must outlive every call of it; each helper below keeps
  // its Answer on the stack and blocks in get() before returning.
  auto callback() {
    return [this](T value) {
      std::lock_guard lock(mutex_);
      ++calls_;
      thread_ = std::this_thread::get_id();
      value_.emplace(std::move(value));
      ready_.notify_all();
    };
  }
  // Waits for the first value, then checks that the callback ran on a thread other than the
  // caller's and had run exactly once by then. The value is moved out, so get() is meant to be
  // called once.
  T get() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(ready_.wait_for(lock, kPatience, [&] { return value_.has_value(); }));
    EXPECT_NE(thread_, std::this_thread::get_id());
    EXPECT_EQ(calls_, 1);
    return std::move(*value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> value_;
  std::thread::id thread_;
  int calls_ = 0;
};

using RegionResult = Expected<TileRegion, TileRegionError>;
using GroupTiles = std::map<TileVariant, TileCoords>;

// Each helper makes one asynchronous store call blocking: it starts the call with an Answer's
// callback and waits in get().
inline RegionResult put(TileStore& store, const std::string& id, RegionContents contents) {
  Answer<RegionResult> answer;
  store.putTileRegion(id, std::move(contents), answer.callback());
  return answer.get();
}

inline RegionResult remove(TileStore& store, const std::string& id) {
  Answer<RegionResult> answer;
  store.removeTileRegion(id, answer.callback());
  return answer.get();
}

inline std::vector<std::string> regionIds(TileStore& store) {
  Answer<Expected<std::vector<TileRegion>, TileStoreError>> answer;
  store.listGroups(TileStoreGroupType::Region, answer.callback());
  auto regions = answer.get();
  // gtest evaluates the streamed message only when the check fails, so error() is read only on a
  // failed listing.
  EXPECT_TRUE(regions) << regions.error().message;
  std::vector<std::string> ids;
  if (regions) {
    for (const auto& region : *regions)
      ids.push_back(region.id);
  }
  return ids;
}

inline Expected<GroupTiles, TileStoreError> groupTiles(TileStore& store, const std::string& id) {
  Answer<Expected<GroupTiles, TileStoreError>> answer;
  store.getGroupTiles({TileStoreGroupType::Region, id}, answer.callback());
  return answer.get();
}

inline TileStoreLoadResult load(TileStore& store, const TileVariant& variant,
                                const TileCoord& coord) {
  Answer<std::pair<uint64_t, TileStoreLoadResult>> answer;
  auto callback = answer.callback();
  // The inner lambda holds callback by reference, which stays valid because this function waits in
  // get() before returning. The load id returned at once is compared with the one the store passes
  // back.
  const uint64_t id =
      store.loadTile(variant, coord, {}, [&](uint64_t loadId, TileStoreLoadResult result) {
        callback({loadId, std::move(result)});
      });
  auto [loadId, result] = answer.get();
  EXPECT_EQ(loadId, id);
  return std::move(result);
}

// Everything the descriptor reads from its start, leaving its offset alone.
inline std::string readAll(int fd) {
  std::string bytes;
  char buffer[4096];
  // pread at offset bytes.size() reads the next chunk without moving the descriptor's shared
  // offset. The loop ends at end of file (0) or on error (-1). A 200000-byte file read in full
  // chunks takes 49 reads: 48 of 4096 bytes and one of 3392.
  for (ssize_t got; (got = ::pread(fd, buffer, sizeof buffer, bytes.size())) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

inline std::optional<std::string> loadBytes(TileStore& store, const TileVariant& variant,
                                            const TileCoord& coord) {
  const auto result = load(store, variant, coord);
  // A store error, an empty result or data of another kind all give nullopt, so tests can compare
  // the result straight with a string.
  if (!result || !*result || !(*result)->is<TileStoreDataFile>()) return std::nullopt;
  return readAll((*result)->get<TileStoreDataFile>().getFileDescriptor());
}

}  // namespace lumora::common::bindings
