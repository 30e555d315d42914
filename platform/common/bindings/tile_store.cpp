/*
 * Keeps tile regions as subfolders of one root folder on disk, so that a whole region appears or
 * disappears in a single rename. Puts, staged puts and removals go through enqueueWrite, and one
 * pool task runs them in order. Lists and tile loads are posted to the thread pool and hold
 * contentMutex_ shared; a region folder changes only under the exclusive lock. Tiles are first
 * written into a scratch "staging" folder and synced, then swapped in. While scratch folders
 * exist, writers hold the root's flock shared, so that removeLeftovers in any process clears only
 * scratch folders that no writer holds. File steps throw WriteFailure, which each write turns into
 * a TileRegionError before observers and the callback hear the result.
 */
#include "lumora/platform/common/bindings/tile_store.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "lumora/platform/common/bindings/regular_file.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "lumora/platform/common/failure.hpp"
#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/private_folder.hpp"
#include "lumora/platform/common/unique_fd.hpp"

namespace lumora::common::bindings {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kLogCategory = "tile-store";

// A write that failed, with the kind of region error it means.
struct WriteFailure : Failure {
  WriteFailure(TileRegionErrorType type, const std::string& message)
      : Failure(message), type(type) {}
  // Each catch site copies this into the TileRegionError it returns, so a full disk reaches the
  // caller as DiskFull and not as Other.
  TileRegionErrorType type;
};

[[noreturn]] void throwWriteFailure(std::string_view what, int error) {
  // ENOSPC means the device is full and EDQUOT that the user's quota is used up; both count as
  // DiskFull, and any other errno counts as Other.
  const bool full = error == ENOSPC || error == EDQUOT;
  throw WriteFailure{full ? TileRegionErrorType::DiskFull : TileRegionErrorType::Other,
                     std::string(what) + ": " + errnoText(error)};
}

// Runs `work`, turning an escaping exception into the error `makeError` gives.
template <typename Work, typename MakeError>
auto guarded(Work&& work, MakeError&& makeError) -> decltype(work()) {
  // The message of an escaping exception goes to makeError, and its result becomes the unexpected
  // side of the same Expected type that `work` returns.
  return resultGuarded(work, [&](std::string message) -> decltype(work()) {
    return makeUnexpected(makeError(std::move(message)));
  });
}

TileStoreError internalStoreError(std::string message) {
  return {TileStoreErrorType::Internal, std::move(message)};
}

TileRegionError idTooLong() {
  return {TileRegionErrorType::Other, "Region id is too long"};
}

TileRegionError internalRegionError(std::string message) {
  return {TileRegionErrorType::Other, std::move(message)};
}

TileRegionError noFolder() {
  return {TileRegionErrorType::Other,
          "The default tile store has no folder: neither an absolute XDG_DATA_HOME nor HOME is "
          "set; give the tile store a folder of its own"};
}

// The reads and the write queue's drainer run here, so their callbacks and observer calls come on
// pool threads.
void post(Task task) {
  Scheduler::GetThreadPool()->schedule(std::move(task));
}

// NAME_MAX limits a single path component, and a longer name would make open or mkdtemp fail.
// Callers check it first, so they can answer with a precise error before touching the disk.
bool fitsFileName(const std::string& name) {
  return name.size() <= NAME_MAX;
}

// symlink_status does not follow links, so a symlink with a region's name does not count as a
// region. An error, such as a missing path, yields a type other than directory, which gives false.
bool isRealFolder(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

void writeTileBytes(int fd, const char* data, size_t size) {
  // A nonzero result from writeAll is taken as an errno value.
  if (const int error = writeAll(fd, data, size)) throwWriteFailure("Cannot write tile", error);
}

void copyFrom(int fd, const fs::path& source) {
  UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input) throwWriteFailure("Cannot open tile source " + source.string(), errno);
  // The copy goes in 64 KiB chunks, so a large source file never needs to fit in memory.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(input.get(), buffer, sizeof buffer);
    if (got < 0) {
      // An interrupted read is retried; any other read error aborts this tile and, with it, the
      // whole write.
      if (errno == EINTR) continue;
      throwWriteFailure("Cannot read tile source " + source.string(), errno);
    }
    if (got == 0) return;
    writeTileBytes(fd, buffer, static_cast<size_t>(got));
  }
}

void writeTile(const fs::path& path, const TileContent& content) {
  // The file is opened with O_EXCL, so a name repeated in one staging folder fails with EEXIST and
  // does not overwrite the earlier tile. Mode 0600 leaves the file readable by the owner only.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) throwWriteFailure("Cannot create tile", errno);
  if (const auto* bytes = std::get_if<TileBytes>(&content)) {
    writeTileBytes(fd.get(), bytes->bytes.data(), bytes->bytes.size());
  } else {
    copyFrom(fd.get(), std::get<TileSourceFile>(content).path);
  }
  // Each tile's data reaches the disk before its folder is swapped in, so a region that has become
  // visible does not lose tile contents in a crash.
  if (::fsync(fd.get()) != 0) throwWriteFailure("Cannot sync tile", errno);
}

void syncFolder(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Syncing the folder itself makes its entries durable. If open fails, errno comes from open; if
  // fsync fails, it comes from fsync.
  if (!fd || ::fsync(fd.get()) != 0) throwWriteFailure("Cannot sync " + path.string(), errno);
}

// Scratch folders: the tiles of a write before they go in, and a region on
// its way out.
constexpr std::string_view kScratchKinds[] = {"staging", "trash"};

std::string scratchPrefix(std::string_view kind) {
  // A leading dot, the kind and a dash: "staging" gives ".staging-", and mkdtemp then fills in the
  // six X's after it.
  return "." + std::string(kind) + "-";
}

// A new empty folder in `root`, named so that no region folder can clash.
fs::path makeScratchFolder(const fs::path& root, std::string_view kind) {
  std::string pattern = (root / (scratchPrefix(kind) + "XXXXXX")).string();
  // mkdtemp creates the folder with mode 0700 and rewrites the pattern in place, so the pattern
  // now holds the path of the new folder.
  if (::mkdtemp(pattern.data()) == nullptr) throwWriteFailure("Cannot create folder", errno);
  return pattern;
}

// Used only by removeLeftovers, to pick which root entries to delete; it matches the prefixes of
// both scratch kinds.
bool isScratchFolderName(std::string_view name) {
  return std::any_of(std::begin(kScratchKinds), std::end(kScratchKinds),
                     [&](std::string_view kind) { return name.starts_with(scratchPrefix(kind)); });
}

// Every write holds the root folder's lock shared, and clearing leftovers
// takes it alone without waiting, so that opening a folder never clears the
// scratch folders of a write that another process is making. The system drops
// the lock of a process that dies. Without locks (a file system that has none)
// writes go on and leftovers stay.
UniqueFd lockFolder(const fs::path& folder, int operation) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The lock is retried after EINTR. Any other error, including EWOULDBLOCK under LOCK_NB, closes
  // the descriptor, so the caller gets an empty UniqueFd; a failed open does the same.
  while (fd && ::flock(fd.get(), operation) != 0) {
    if (errno != EINTR) fd.reset();
  }
  return fd;
}

// Swaps two folders in one step; false when the file system cannot.
bool exchangeFolders(const fs::path& a, const fs::path& b) {
  // RENAME_EXCHANGE needs both paths to exist. EINVAL (a file system without exchange support) and
  // ENOSYS (no renameat2) send the caller to the fallback; any other errno fails the write.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) return false;
  throwWriteFailure("Cannot replace the tile region", errno);
}

void removeQuietly(const fs::path& path) {
  std::error_code error;
  // Failure is only logged, so a scratch folder can stay until a later createForPath opens the
  // folder and its removeLeftovers clears it.
  fs::remove_all(path, error);
  if (error) Log::warning("Cannot remove " + path.string() + ": " + error.message(), kLogCategory);
}

Expected<std::vector<fs::directory_entry>, TileStoreError> folderEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  // Listing stops at the first error and reports it. Entries are gathered before any is used, so
  // callers work on a complete list.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  if (error) {
    return makeUnexpected(TileStoreError{
        TileStoreErrorType::Io, "Cannot list " + folder.string() + ": " + error.message()});
  }
  return entries;
}

// Gives one map key for different spellings of the same folder. With cwd /data, "tiles/./store/"
// becomes "/data/tiles/store/"; that has no filename, so parent_path gives "/data/tiles/store".
// Symlinks are not resolved.
fs::path normalFolder(const fs::path& root) {
  std::error_code error;
  fs::path path = fs::absolute(root, error);
  // If the absolute path cannot be built, the path is normalized as given.
  if (error) path = root;
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

std::shared_ptr<TileStore> TileStore::create() {
  const auto dataHome = xdgBaseFolder("XDG_DATA_HOME", ".local/share");
  // Never a folder under the current one, where a service started without
  // HOME would put its tiles.
  if (!dataHome) return std::shared_ptr<TileStore>(new TileStore({}));
  return createForPath(*dataHome / "lumora" / "tile-store");
}

std::shared_ptr<TileStore> TileStore::createForPath(const fs::path& root) {
  // Function-local statics are initialized once, even when several threads call at the same time.
  // The map holds weak pointers, so it never keeps a store alive.
  static Mutex mutex;
  // Never destroyed: an engine may still be starting while the process exits.
  static auto& stores LUMORA_GUARDED_BY(mutex) = *new std::map<fs::path, std::weak_ptr<TileStore>>;
  const fs::path folder = normalFolder(root);
  MutexLock lock(mutex);
  // Expired entries are pruned on each call, so folders whose stores are gone do not pile up in
  // the map.
  std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = stores[folder];
  // A store that is already live is returned as it is, and removeLeftovers is not run again.
  if (auto store = slot.lock()) return store;
  std::shared_ptr<TileStore> store(new TileStore(folder));
  // This runs under the registry mutex before the store is published, so none of this store's own
  // writes can have begun yet.
  store->removeLeftovers();
  slot = store;
  return store;
}

// Scratch folders of writes that a crash cut short.
void TileStore::removeLeftovers() const {
  // LOCK_NB makes a held shared lock, from this or another process, skip cleanup at once, so store
  // creation never blocks on a write.
  const UniqueFd lock = lockFolder(root_, LOCK_EX | LOCK_NB);
  if (!lock) return;  // no folder yet, or a write in progress
  auto entries = folderEntries(root_);
  // If the root cannot be listed, cleanup is simply skipped.
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (isScratchFolderName(entry.path().filename().string())) removeQuietly(entry.path());
  }
}

void TileStore::setOption(std::string_view key, TileDataDomain domain, std::string value) {
  MutexLock lock(optionsMutex_);
  // Options are keyed by domain and key together; setting the same pair again replaces the value.
  options_[{domain, std::string(key)}] = std::move(value);
}

std::optional<std::string> TileStore::getOption(std::string_view key, TileDataDomain domain) const {
  MutexLock lock(optionsMutex_);
  const auto found = options_.find({domain, std::string(key)});
  if (found == options_.end()) return std::nullopt;
  return found->second;
}

void TileStore::putTileRegion(std::string id, RegionContents contents, RegionCallback callback) {
  // The lambda captures `this`, not a shared pointer. Queued writes run only inside drainWrites,
  // whose posted task holds a shared pointer to the store.
  enqueueWrite(
      [this, id = std::move(id), contents = std::move(contents), callback = std::move(callback)] {
        auto result = guarded([&] { return writeRegion(id, contents); }, internalRegionError);
        finishWrite(id, std::move(result), callback);
      });
}

void TileStore::finishWrite(const std::string& id, Expected<TileRegion, TileRegionError> result,
                            const RegionCallback& callback) {
  // The observers get `result` by reference first; only after them is it moved into the callback,
  // so this order must stay.
  notifyObservers([&](TileStoreObserver& observer) { observer.onRegionLoadFinished(id, result); });
  if (callback)
    callGuarded(
        "Tile region callback", [&] { callback(std::move(result)); }, kLogCategory);
}

void TileStore::removeTileRegion(std::string id, RegionCallback callback) {
  enqueueWrite([this, id = std::move(id), callback = std::move(callback)] {
    auto result = guarded([&] { return deleteRegion(id); }, internalRegionError);
    // Only a successful removal reaches observers. A failure, such as DoesNotExist, goes to the
    // callback alone, whereas finishWrite tells observers about failed puts as well.
    if (result) notifyObservers([&](TileStoreObserver& observer) { observer.onRegionRemoved(id); });
    if (callback)
      callGuarded(
          "Tile region callback", [&] { callback(std::move(result)); }, kLogCategory);
  });
}

StagedRegion::~StagedRegion() {
  // commitRegion clears folder_ once the region is in, so only an uncommitted staging folder is
  // removed. lock_ is destroyed after this body, so the flock outlives the folder.
  if (!folder_.empty()) removeQuietly(folder_);
}

std::optional<TileRegionError> TileStore::cannotKeep(const std::string& id) const {
  // Neither check touches the disk, so a refusal comes before any fetch or write.
  if (root_.empty()) return noFolder();
  if (!fitsFileName(regionFolderName(id))) return idTooLong();
  return std::nullopt;
}

Expected<std::unique_ptr<StagedRegion>, TileRegionError> TileStore::stageRegion() {
  if (root_.empty()) return makeUnexpected(noFolder());
  if (const std::error_code error = createPrivateFolders(root_)) {
    return makeUnexpected(TileRegionError{
        TileRegionErrorType::Other, "Cannot create the tile store folder: " + error.message()});
  }
  // The flock is taken after the root exists, since open needs it, and before the scratch folder
  // appears. If locking fails, the write goes on without the lock.
  UniqueFd writing = lockFolder(root_, LOCK_SH);
  try {
    // The lock moves into StagedRegion only once the folder exists. If makeScratchFolder throws,
    // `writing` still owns the lock and releases it on return.
    auto staged =
        std::make_unique<StagedRegion>(std::move(writing), makeScratchFolder(root_, "staging"));
    wroteStep("staging made");
    return staged;
  } catch (const WriteFailure& failure) {
    return makeUnexpected(TileRegionError{failure.type, failure.what()});
  }
}

Expected<TileRegion, TileRegionError> TileStore::writeRegion(const std::string& id,
                                                             const RegionContents& contents) {
  // putTileRegion refuses nothing up front; its refusal happens here, on the writing thread.
  if (auto refusal = cannotKeep(id)) return makeUnexpected(std::move(*refusal));
  auto staged = stageRegion();
  if (!staged) return makeUnexpected(std::move(staged).error());
  try {
    for (const auto& [variant, tiles] : contents) {
      for (const auto& [coord, content] : tiles) {
        const std::string name = tileFileName(variant, coord);
        // The first tile whose name is too long aborts the write. Returning destroys `staged`,
        // which removes the tiles already written.
        if (!fitsFileName(name)) {
          throw WriteFailure{TileRegionErrorType::Other, "Tile variant names are too long"};
        }
        writeTile((*staged)->folder() / name, content);
        wroteStep("tile written");
      }
    }
  } catch (const WriteFailure& failure) {
    return makeUnexpected(TileRegionError{failure.type, failure.what()});
  }
  return commitRegion(id, **staged);
}

Expected<TileRegion, TileRegionError> TileStore::commitRegion(const std::string& id,
                                                              StagedRegion& staged) {
  const std::string folderName = regionFolderName(id);
  // Reached from putStagedRegion too, so the name is checked here as well before any rename.
  if (!fitsFileName(folderName)) return makeUnexpected(idTooLong());
  try {
    // The staging folder's entries are synced before the rename makes them visible as the region.
    syncFolder(staged.folder_);
    wroteStep("staging synced");
    swapIn(staged.folder_, root_ / folderName);
  } catch (const WriteFailure& failure) {
    return makeUnexpected(TileRegionError{failure.type, failure.what()});
  }
  staged.folder_.clear();  // in the store now, or removed with the region it replaced
  return TileRegion{id};
}

void TileStore::putStagedRegion(std::string id, std::unique_ptr<StagedRegion> staged,
                                RegionCallback callback) {
  // The StagedRegion, with its flock, lives until the queued commit has run. If the commit fails,
  // the StagedRegion is destroyed with the task and removes the folder.
  enqueueWrite([this, id = std::move(id), staged = std::shared_ptr<StagedRegion>(std::move(staged)),
                callback = std::move(callback)] {
    auto result = guarded([&] { return commitRegion(id, *staged); }, internalRegionError);
    finishWrite(id, std::move(result), callback);
  });
}

// Readers, and a crash at any instant, find the old folder or the new one
// whole: an old folder is exchanged with the staging one in one step.
void TileStore::swapIn(const fs::path& staging, const fs::path& folder) {
  fs::path replaced;
  {
    // The exclusive lock covers only the rename or exchange, so readers never see a half-swapped
    // region. Removing the old folder and syncing the root happen after the lock is released.
    WriterLock lock(contentMutex_);
    // With no real folder under this name yet, a plain rename puts the region in.
    if (!isRealFolder(folder)) {
      if (::rename(staging.c_str(), folder.c_str()) != 0) {
        throwWriteFailure("Cannot store the tile region", errno);
      }
    } else if (exchangeFolders(staging, folder)) {
      // After the exchange, the staging path holds the old region, which is removed below.
      replaced = staging;
    } else {
      replaced = moveAsideAndIn(staging, folder);
    }
  }
  wroteStep("swapped in");
  if (!replaced.empty()) {
    removeQuietly(replaced);
    wroteStep("old removed");
  }
  try {
    // The root is synced so that the rename itself survives a crash.
    syncFolder(root_);
    wroteStep("root synced");
  } catch (const WriteFailure& failure) {
    Log::warning(failure.what(),
                 kLogCategory);  // the region is stored; only its durability is late
  }
}

// Where folders cannot be exchanged: the old one goes aside, then the new one
// in; a crash between the two leaves no region. Returns where the old one is.
fs::path TileStore::moveAsideAndIn(const fs::path& staging, const fs::path& folder) {
  // rename may replace an empty directory, so the old region can take the place of the fresh empty
  // trash folder in one step.
  const fs::path aside = makeScratchFolder(root_, "trash");
  if (::rename(folder.c_str(), aside.c_str()) != 0) {
    const int error = errno;
    removeQuietly(aside);
    throwWriteFailure("Cannot replace the tile region", error);
  }
  if (::rename(staging.c_str(), folder.c_str()) != 0) {
    const int error = errno;
    ::rename(aside.c_str(), folder.c_str());
    throwWriteFailure("Cannot store the tile region", error);
  }
  return aside;
}

Expected<TileRegion, TileRegionError> TileStore::deleteRegion(const std::string& id) {
  const fs::path folder = root_ / regionFolderName(id);
  // The shared flock is held until return, as a write holds it, while the trash folder exists.
  const UniqueFd writing = lockFolder(root_, LOCK_SH);
  fs::path removed;
  {
    WriterLock lock(contentMutex_);
    // The checks run under the exclusive lock, so readers see the region whole or not at all. An
    // id too long for a folder name gives DoesNotExist, since no such folder can exist.
    if (root_.empty() || !fitsFileName(folder.filename().string()) || !isRealFolder(folder)) {
      return makeUnexpected(
          TileRegionError{TileRegionErrorType::DoesNotExist, "The tile region does not exist"});
    }
    try {
      // The region is renamed over an empty trash folder, so it vanishes in one step; the slow
      // recursive delete runs after the lock is released.
      removed = makeScratchFolder(root_, "trash");
    } catch (const WriteFailure& failure) {
      return makeUnexpected(TileRegionError{failure.type, failure.what()});
    }
    std::error_code error;
    fs::rename(folder, removed, error);
    if (error) {
      removeQuietly(removed);
      return makeUnexpected(TileRegionError{TileRegionErrorType::Other,
                                            "Cannot remove the tile region: " + error.message()});
    }
  }
  removeQuietly(removed);
  return TileRegion{id};
}

Expected<std::vector<std::pair<std::string, fs::path>>, TileStoreError> TileStore::regionFolders()
    const {
  std::vector<std::pair<std::string, fs::path>> folders;
  std::error_code error;
  // A root that does not exist yet, because nothing has been written, lists no regions rather than
  // failing.
  if (root_.empty() || !fs::exists(root_, error)) return folders;
  auto entries = folderEntries(root_);
  if (!entries) return makeUnexpected(std::move(entries).error());
  for (const auto& entry : *entries) {
    auto id = regionIdFromFolderName(entry.path().filename().string());
    // Entries whose names give no id are skipped, as are entries that are not real directories.
    if (id && entry.symlink_status(error).type() == fs::file_type::directory) {
      folders.emplace_back(std::move(*id), entry.path());
    }
  }
  // Pairs compare by id first, so this sorts by id; that order decides which region answers in
  // openTile.
  std::sort(folders.begin(), folders.end());
  return folders;
}

void TileStore::listGroups(TileStoreGroupType type, GroupsCallback callback) {
  post([self = shared_from_this(), type, callback = std::move(callback)] {
    auto result = guarded(
        [&]() -> Expected<std::vector<TileRegion>, TileStoreError> {
          std::vector<TileRegion> regions;
          // Other group types get an empty list, not an error.
          if (type != TileStoreGroupType::Region) return regions;
          ReaderLock lock(self->contentMutex_);
          auto folders = self->regionFolders();
          if (!folders) return makeUnexpected(std::move(folders).error());
          for (auto& [id, folder] : *folders)
            regions.push_back({std::move(id)});
          return regions;
        },
        internalStoreError);
    callGuarded(
        "Tile store callback", [&] { callback(std::move(result)); }, kLogCategory);
  });
}

void TileStore::getGroupTiles(const TileStoreGroupIdentifier& group, GroupTilesCallback callback) {
  post([self = shared_from_this(), group, callback = std::move(callback)] {
    auto result = guarded(
        [&]() -> Expected<std::map<TileVariant, TileCoords>, TileStoreError> {
          const std::string folderName = regionFolderName(group.id);
          const fs::path folder = self->root_ / folderName;
          ReaderLock lock(self->contentMutex_);
          // A non-region group, a store with no folder, a name too long and a missing folder all
          // answer NotFound alike.
          if (group.type != TileStoreGroupType::Region || self->root_.empty() ||
              !fitsFileName(folderName) || !isRealFolder(folder)) {
            return makeUnexpected(
                TileStoreError{TileStoreErrorType::NotFound, "The tile region does not exist"});
          }
          auto entries = folderEntries(folder);
          if (!entries) return makeUnexpected(std::move(entries).error());
          std::map<TileVariant, TileCoords> tiles;
          std::error_code error;
          for (const auto& entry : *entries) {
            auto tile = tileFromFileName(entry.path().filename().string());
            // Only regular files whose names tileFromFileName accepts are counted; symlinks and
            // other entries are skipped.
            if (tile && entry.symlink_status(error).type() == fs::file_type::regular) {
              tiles[std::move(tile->first)].insert(tile->second);
            }
          }
          return tiles;
        },
        internalStoreError);
    callGuarded(
        "Tile store callback", [&] { callback(std::move(result)); }, kLogCategory);
  });
}

uint64_t TileStore::loadTile(const TileVariant& variant, const TileCoord& coord,
                             const TileLoadOptions& /*options*/, LoadTileCallback callback) {
  // Pre-incrementing from 0 makes the first id 1. The counter is atomic, so concurrent calls get
  // distinct ids, and the callback later receives the same id.
  const uint64_t loadId = ++lastLoadId_;
  post([self = shared_from_this(), loadId, fileName = tileFileName(variant, coord),
        callback = std::move(callback)] {
    auto result = guarded([&] { return self->openTile(fileName); }, internalStoreError);
    callGuarded(
        "Tile load callback", [&] { callback(loadId, std::move(result)); }, kLogCategory);
  });
  return loadId;
}

// When several regions hold the tile, the one whose id sorts first answers.
TileStoreLoadResult TileStore::openTile(const std::string& fileName) const {
  const auto failure = [](std::string message) {
    return std::make_shared<const TileStoreData>(std::in_place_type<TileStoreDataError>,
                                                 TileStoreDataError{std::move(message)});
  };
  // The shared lock covers both the listing and the opens, so no region is swapped between them.
  ReaderLock lock(contentMutex_);
  auto folders = regionFolders();
  if (!folders) return makeUnexpected(std::move(folders).error());
  // A name too long for any region folder goes straight to NotFound.
  if (fitsFileName(fileName)) {
    for (const auto& [id, folder] : *folders) {
      auto file = openRegularFile(AT_FDCWD, folder / fileName, UINT64_MAX);
      if (file)
        return std::make_shared<const TileStoreData>(std::in_place_type<TileStoreDataFile>,
                                                     std::move(file->fd));
      // Absent moves on to the next region. Unreadable and every other kind stop the search with a
      // TileStoreDataError inside a successful result, whereas a tile missing everywhere is an
      // unexpected NotFound.
      switch (file.error().kind) {
        case RegularFileFailure::Kind::Absent:
          continue;
        case RegularFileFailure::Kind::Unreadable:
          return failure("Cannot open tile: " + errnoText(file.error().error));
        default:
          return failure("The tile is not a regular file");
      }
    }
  }
  return makeUnexpected(TileStoreError{TileStoreErrorType::NotFound, "The tile does not exist"});
}

void TileStore::addObserver(std::shared_ptr<TileStoreObserver> observer) {
  if (!observer) return;
  MutexLock lock(observersMutex_);
  // Duplicates are ignored, so each observer hears each change at most once.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(std::move(observer));
  }
}

void TileStore::removeObserver(const std::shared_ptr<TileStoreObserver>& observer) {
  MutexLock lock(observersMutex_);
  std::erase(observers_, observer);
}

// Observers see a snapshot: one added or removed meanwhile counts from the next change.
void TileStore::notifyObservers(const std::function<void(TileStoreObserver&)>& notify) {
  std::vector<std::shared_ptr<TileStoreObserver>> snapshot;
  {
    // Calls are made after the mutex is released, so an observer may add or remove observers from
    // inside its callback.
    MutexLock lock(observersMutex_);
    snapshot = observers_;
  }
  for (const auto& observer : snapshot) {
    // Each observer's call is guarded, so one that throws does not stop the rest.
    callGuarded(
        "Tile store observer", [&] { notify(*observer); }, kLogCategory);
  }
}

void TileStore::enqueueWrite(Task write) {
  {
    MutexLock lock(writesMutex_);
    writes_.push_back(std::move(write));
    // Only the call that turns draining_ on posts a drainer. Three quick puts give one posted
    // drain that runs all three in order.
    if (draining_) return;
    draining_ = true;
  }
  post([self = shared_from_this()] { self->drainWrites(); });
}

void TileStore::drainWrites() {
  for (;;) {
    Task write;
    {
      MutexLock lock(writesMutex_);
      if (writes_.empty()) {
        // draining_ is reset under the same mutex as the empty check, so a write enqueued just
        // afterwards is either taken by this loop or starts a new drainer.
        draining_ = false;
        return;
      }
      // The write runs outside the lock, so new calls can still enqueue while it works.
      write = std::move(writes_.front());
      writes_.pop_front();
    }
    // The write is guarded, so one that throws neither ends the loop nor leaves draining_ stuck at
    // true.
    callGuarded("Tile region write", write, kLogCategory);
  }
}

}  // namespace lumora::common::bindings
