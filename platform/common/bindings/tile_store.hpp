// The tile store the library hands to the search engine: regions kept in a
// folder on disk, one subfolder per region. Hosts and tests put regions in
// and take them out; readers list, load and observe them. Writes run one at a
// time in call order; reads run concurrently and see whole regions only.
#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumora/platform/common/cancelable.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/scheduler.hpp"
#include "lumora/platform/common/tile_region_load_options.hpp"
#include "lumora/platform/common/tile_store.hpp"
#include "lumora/platform/common/unique_fd.hpp"

namespace lumora::common::bindings {

// The bytes of one tile to store, or the file to copy them from.
struct TileBytes {
  std::string bytes;
};
struct TileSourceFile {
  std::filesystem::path path;
};
using TileContent = std::variant<TileBytes, TileSourceFile>;
using RegionContents = std::map<TileVariant, std::map<TileCoord, TileContent>>;

// The tiles of a region on their way into a store: a scratch folder of the
// store, removed when this goes unless the region went in. While it lives,
// no store opening the same folder takes it for what a crash left behind.
class StagedRegion {
 public:
  StagedRegion(UniqueFd lock, std::filesystem::path folder)
      : lock_(std::move(lock)), folder_(std::move(folder)) {}
  ~StagedRegion();
  StagedRegion(const StagedRegion&) = delete;
  StagedRegion& operator=(const StagedRegion&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  friend class TileStore;
  UniqueFd lock_;
  std::filesystem::path folder_;
};

// Keys of the texts a store sends with its requests.
struct TileStoreOptions {
  static constexpr std::string_view LumoraAPIURL = "LumoraAPIURL";
  static constexpr std::string_view LumoraAccessToken = "LumoraAccessToken";
};

class TileStore final : public common::TileStore, public std::enable_shared_from_this<TileStore> {
 public:
  using RegionCallback = std::function<void(Expected<TileRegion, TileRegionError>)>;
  using ProgressCallback = std::function<void(const TileRegionLoadProgress&)>;

  // The store in the user's data folder. Where there is none (neither an
  // absolute XDG_DATA_HOME nor HOME), a store of no folder: it holds no
  // region and every load or put into it fails with an error saying so.
  static std::shared_ptr<TileStore> create();
  // The store kept in `root`, which is made on the first write. While a store
  // of a folder lives, asking for that folder again gives the same store.
  // Opening a folder removes what writes that a crash cut short left in it.
  static std::shared_ptr<TileStore> createForPath(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }

  void setOption(std::string_view key, TileDataDomain domain, std::string value);
  std::optional<std::string> getOption(std::string_view key, TileDataDomain domain) const;

  // Makes the region hold exactly `contents`, then tells the observers
  // (onRegionLoadFinished) and the callback.
  void putTileRegion(std::string id, RegionContents contents, RegionCallback callback = {});
  // Fetches the region package that `options.source` names (layout in
  // region_package.hpp), reporting progress per tile, then puts its tiles in
  // as putTileRegion does. `finished` runs once; a cancel ends the load with
  // Canceled unless its tiles are already going in.
  std::shared_ptr<Cancelable> loadTileRegion(std::string id, TileRegionLoadOptions options,
                                             ProgressCallback progress, RegionCallback finished);
  // Deletes the region, then tells the observers (onRegionRemoved) and the
  // callback; a region the store does not hold answers DoesNotExist.
  void removeTileRegion(std::string id, RegionCallback callback = {});

  void listGroups(TileStoreGroupType type, GroupsCallback callback) override;
  void getGroupTiles(const TileStoreGroupIdentifier& group, GroupTilesCallback callback) override;
  uint64_t loadTile(const TileVariant& variant, const TileCoord& coord,
                    const TileLoadOptions& options, LoadTileCallback callback) override;
  void addObserver(std::shared_ptr<TileStoreObserver> observer) override;
  void removeObserver(const std::shared_ptr<TileStoreObserver>& observer) override;

  // Runs on the writing thread after each step of a region write that changes
  // the disk, with the step's name. Tests stop a process there to see what a
  // crash at that point leaves. Set it before the first write.
  void setAfterWriteStep(std::function<void(std::string_view step)> hook) {
    afterWriteStep_ = std::move(hook);
  }

 private:
  explicit TileStore(std::filesystem::path root) : root_(std::move(root)) {}

  // Why this store could keep no region `id` at all (no folder, an id too
  // long for a folder name): known before anything is fetched or written.
  std::optional<TileRegionError> cannotKeep(const std::string& id) const;
  // A new empty scratch folder for a region's tiles.
  Expected<std::unique_ptr<StagedRegion>, TileRegionError> stageRegion();
  Expected<TileRegion, TileRegionError> writeRegion(const std::string& id,
                                                    const RegionContents& contents);
  // Syncs the staged tiles and swaps them in as the region.
  Expected<TileRegion, TileRegionError> commitRegion(const std::string& id, StagedRegion& staged);
  // As putTileRegion, with tiles already staged.
  void putStagedRegion(std::string id, std::unique_ptr<StagedRegion> staged,
                       RegionCallback callback);
  // Tells the observers, then the callback, how a region write ended.
  void finishWrite(const std::string& id, Expected<TileRegion, TileRegionError> result,
                   const RegionCallback& callback);
  Expected<TileRegion, TileRegionError> deleteRegion(const std::string& id);
  void swapIn(const std::filesystem::path& staging, const std::filesystem::path& folder);
  std::filesystem::path moveAsideAndIn(const std::filesystem::path& staging,
                                       const std::filesystem::path& folder)
      LUMORA_REQUIRES(contentMutex_);
  void removeLeftovers() const;
  void wroteStep(std::string_view step) const {
    if (afterWriteStep_) afterWriteStep_(step);
  }
  // Region ids and their folders, by id; the caller holds contentMutex_.
  Expected<std::vector<std::pair<std::string, std::filesystem::path>>, TileStoreError>
  regionFolders() const LUMORA_REQUIRES_SHARED(contentMutex_);
  TileStoreLoadResult openTile(const std::string& fileName) const;

  void enqueueWrite(Task write);
  void drainWrites();
  void notifyObservers(const std::function<void(TileStoreObserver&)>& notify);

  const std::filesystem::path root_;

  // Shared by readers; taken alone only while a region folder is swapped.
  mutable SharedMutex contentMutex_;

  Mutex writesMutex_;
  std::deque<Task> writes_ LUMORA_GUARDED_BY(writesMutex_);
  bool draining_ LUMORA_GUARDED_BY(writesMutex_) = false;

  Mutex observersMutex_;
  std::vector<std::shared_ptr<TileStoreObserver>> observers_ LUMORA_GUARDED_BY(observersMutex_);

  mutable Mutex optionsMutex_;
  std::map<std::pair<TileDataDomain, std::string>, std::string> options_
      LUMORA_GUARDED_BY(optionsMutex_);

  std::atomic<uint64_t> lastLoadId_{0};

  std::function<void(std::string_view step)> afterWriteStep_;
};

}  // namespace lumora::common::bindings
