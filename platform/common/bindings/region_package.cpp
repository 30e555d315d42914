/*
 * Fetches a region package from a folder or an http(s) URL into a folder the caller makes, and
 * parses the package's tile list. fetchRegionPackage creates a shared PackageLoad and starts it;
 * after that each step runs on the thread pool and posts the next one through then(), and the
 * shared pointers those steps hold keep the load alive. A folder load reads the list, then copies
 * one tile per step in 64 KiB chunks. A URL load requests the list, then requests each tile in
 * turn, while the HTTP service's thread streams the tile's body into its open file. Every ending
 * goes through finish(), which calls the caller's finished callback at most once; cancel() sets a
 * flag that the steps check and cancels the request in flight.
 */
#include "lumora/platform/common/bindings/region_package.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>

#include "lumora/platform/common/bindings/regular_file.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/http_service.hpp"
#include "lumora/platform/common/message_excerpt.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/scheduler.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/common/url_policy.hpp"

namespace lumora::common::bindings {
namespace {

// The list is read whole into memory, so it is capped at 1 MiB. A tile is capped at 256 MiB,
// checked on the open file's size and again on the bytes copied or received.
constexpr size_t kMaxListBytes = 1u << 20;
constexpr size_t kMaxTiles = 100000;
constexpr size_t kMaxTileBytes = 256u << 20;
// What a step copies before it looks for a cancel again.
constexpr size_t kCopyChunk = 1u << 16;

using Result = Expected<std::vector<PackagedTile>, TileRegionError>;
using FileKind = RegularFileFailure::Kind;

TileRegionError failure(TileRegionErrorType type, std::string message) {
  return {type, std::move(message)};
}

TileRegionError canceled() {
  return failure(TileRegionErrorType::Canceled, "Region load canceled");
}

// A source with no list is DoesNotExist, while a missing tile inside a found package is Other (see
// tileFailure).
TileRegionError noPackage() {
  return failure(TileRegionErrorType::DoesNotExist, "No region package at the given source");
}

TileRegionError badPackage(const std::string& why) {
  return failure(TileRegionErrorType::Other, "Bad region package: " + why);
}

// Whole mebibytes, rounded down: 1 << 20 gives "1 MB" and 256 << 20 gives "256 MB".
std::string megabytes(size_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

TileRegionError unreadable(std::string_view name, int error) {
  return failure(TileRegionErrorType::Other,
                 "Cannot read region package file " + std::string(name) + ": " + errnoText(error));
}

TileRegionError cannotWrite(int error) {
  // Running out of space or quota maps to DiskFull, which lets the caller tell it apart from other
  // write errors.
  const bool full = error == ENOSPC || error == EDQUOT;
  return failure(full ? TileRegionErrorType::DiskFull : TileRegionErrorType::Other,
                 "Cannot write tile: " + errnoText(error));
}

// Maps an openRegularFile failure on the list to an error; Unreadable leaves the switch so the
// system's error text is carried.
TileRegionError listFailure(FileKind kind, int error) {
  const std::string name(kRegionPackageList);
  switch (kind) {
    case FileKind::Absent:
      return noPackage();
    case FileKind::NotRegular:
      return badPackage(name + " is not a regular file");
    case FileKind::TooLarge:
      return badPackage(name + " is over " + megabytes(kMaxListBytes));
    case FileKind::Unreadable:
      break;
  }
  return unreadable(name, error);
}

TileRegionError tileFailure(FileKind kind, int error, const PackagedTile& tile) {
  switch (kind) {
    case FileKind::Absent:
      return failure(TileRegionErrorType::Other, "Region package is missing tile " + tile.fileName);
    case FileKind::NotRegular:
      return badPackage("tile " + tile.fileName + " is not a regular file");
    case FileKind::TooLarge:
      return badPackage("tile " + tile.fileName + " is over " + megabytes(kMaxTileBytes));
    case FileKind::Unreadable:
      break;
  }
  return unreadable(tile.fileName, error);
}

// A case-sensitive prefix test; any other source is taken as a folder path.
bool isUrl(std::string_view source) {
  return source.starts_with("http://") || source.starts_with("https://");
}

// Tile file names hold '%' of their own encoding; nothing else needs escaping.
std::string urlOf(const std::string& base, std::string_view name) {
  // For example, base "B" and name "x%y" give "B/x%25y", so the server receives the '%' as a
  // literal character.
  std::string url = base;
  if (!url.ends_with('/')) url.push_back('/');
  for (char c : name)
    url += c == '%' ? std::string("%25") : std::string(1, c);
  return url;
}

// Reads up to `limit` bytes; 0 at the end, else the system's error.
int readSome(int fd, char* buffer, size_t limit, size_t& got) {
  // Retries only on EINTR; a count of 0 means end of file and ends the callers' read loops.
  for (;;) {
    const ssize_t count = ::read(fd, buffer, limit);
    if (count >= 0) {
      got = static_cast<size_t>(count);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

// The fetch, shared by the steps that run it and the caller's cancelable.
// Steps run on the thread pool one after another, each short: none waits on
// a file or the network, so a cancel is seen within one step.
class PackageLoad final : public Cancelable, public std::enable_shared_from_this<PackageLoad> {
 public:
  explicit PackageLoad(RegionPackageFetch fetch) : fetch_(std::move(fetch)) {}

  // A folder is read in a pool step, and refusals go through finishLater, so finished is never
  // called inside fetchRegionPackage; a URL's list request is issued here, and its answer arrives
  // later as a step.
  void start() {
    if (!isUrl(fetch_.source)) return then([](PackageLoad& load) { load.readFolderList(); });
    if (!fetch_.networkAllowed)
      return finishLater(failure(TileRegionErrorType::Other, "Network access is restricted"));
    if (!isAllowedServiceUrl(fetch_.source))
      return finishLater(failure(TileRegionErrorType::Other, "Region package URL not allowed"));
    requestList();
  }

  void cancel() override {
    std::optional<uint64_t> pending;
    {
      MutexLock lock(mutex_);
      // After finish, cancel does nothing, so a late cancel cannot turn a finished load into a
      // canceled one.
      if (canceled_ || finished_) return;
      canceled_ = true;
      pending = pendingRequest_;
    }
    // A pending request answers RequestCancelled, which finishes the load;
    // a step under way sees the flag before its next chunk.
    if (pending) HttpServiceFactory::getInstance()->cancelRequest(*pending, [](bool) {});
  }

 private:
  bool isCanceled() {
    MutexLock lock(mutex_);
    return canceled_;
  }

  // Each queued step holds a shared pointer, so the load outlives the caller's cancelable while
  // work remains.
  void then(std::function<void(PackageLoad&)> step) {
    Scheduler::GetThreadPool()->schedule(
        [self = shared_from_this(), step = std::move(step)] { step(*self); });
  }

  // Drops the caller's callbacks once done: they may hold this load's
  // cancelable, which holds the load.
  void finish(Result result) {
    {
      // finished_ turns every later finish or fail into a no-op, so the caller hears only once
      // even when a step and a cancel both end the load.
      MutexLock lock(mutex_);
      if (finished_) return;
      finished_ = true;
      pendingRequest_.reset();
    }
    tileFile_.reset();
    folderFd_.reset();
    auto finished = std::exchange(fetch_.finished, nullptr);
    fetch_.progress = nullptr;
    fetch_.makeFolder = nullptr;
    if (finished)
      callGuarded(
          "Region package callback", [&] { finished(std::move(result)); }, "tile-store");
  }

  void fail(TileRegionError error) { finish(makeUnexpected(std::move(error))); }

  // Posting the failure as a step keeps the callback off the caller's stack, as needed by start()
  // and request().
  void finishLater(TileRegionError error) {
    then([error = std::move(error)](PackageLoad& load) { load.fail(error); });
  }

  // Progress counts against the list's length: with 3 tiles the caller sees 0/3 after the list,
  // then 1/3, 2/3 and 3/3.
  void reportProgress(uint64_t completed) {
    if (fetch_.progress)
      callGuarded(
          "Region package progress", [&] { fetch_.progress(completed, tiles_.size()); },
          "tile-store");
  }

  // Takes the list and makes the folder its tiles go to.
  std::optional<TileRegionError> takeList(std::string_view text) {
    auto tiles = parseRegionPackageList(text);
    if (!tiles) return badPackage(tiles.error());
    tiles_ = std::move(*tiles);
    // makeFolder runs only after the list has parsed, so a bad list never causes a folder to be
    // created.
    auto folder = fetch_.makeFolder();
    if (!folder) return folder.error();
    folder_ = std::move(*folder);
    reportProgress(0);
    return std::nullopt;
  }

  std::optional<TileRegionError> createTileFile(const PackagedTile& tile) {
    // O_EXCL refuses a name that already exists and O_NOFOLLOW refuses a link in its place, so
    // each tile goes to a new file, readable only by its owner (0600).
    tileFile_ = UniqueFd(::open((folder_ / tile.fileName).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!tileFile_) return cannotWrite(errno);
    return std::nullopt;
  }

  // Syncs the tile just written and goes on with the next one.
  void tileWritten(size_t index, std::function<void(PackageLoad&, size_t)> next) {
    // A tile is synced before its progress is reported; the next tile runs as a new step, and a
    // cancel is checked at its start.
    if (::fsync(tileFile_.get()) != 0) return fail(cannotWrite(errno));
    tileFile_.reset();
    reportProgress(index + 1);
    then([index, next = std::move(next)](PackageLoad& load) { next(load, index + 1); });
  }

  // Folder packages: the list, then one step per tile.

  void readFolderList() {
    // The list and the tiles are opened relative to this descriptor, so every one of them comes
    // from the folder opened here.
    folderFd_ =
        UniqueFd(::open(fetch_.source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!folderFd_) {
      // A missing path, or one that is not a folder, means there is no package; other errors carry
      // their text.
      if (errno == ENOENT || errno == ENOTDIR) return fail(noPackage());
      return fail(unreadable(fetch_.source, errno));
    }
    auto list = openRegularFile(folderFd_.get(), kRegionPackageList, kMaxListBytes);
    if (!list) return fail(listFailure(list.error().kind, list.error().error));
    // The buffer is one byte past the cap, so a list that grew after its size was checked fills it
    // and is caught as TooLarge below. A list of exactly 1 MiB reads whole, and the next read of 0
    // ends the loop.
    std::string text(kMaxListBytes + 1, '\0');
    size_t size = 0;
    // got starts at 1 only so the loop is entered; the loop stops on a read of 0 or a full buffer.
    for (size_t got = 1; got > 0 && size < text.size(); size += got) {
      if (const int error = readSome(list->fd.get(), text.data() + size, text.size() - size, got))
        return fail(listFailure(FileKind::Unreadable, error));
    }
    if (size > kMaxListBytes) return fail(listFailure(FileKind::TooLarge, 0));
    text.resize(size);
    if (auto error = takeList(text)) return fail(*error);
    copyTile(0);
  }

  void copyTile(size_t index) {
    if (isCanceled()) return fail(canceled());
    // When index equals the count, every tile has been copied and the list goes to the caller.
    if (index == tiles_.size()) return finish(std::move(tiles_));
    const auto& tile = tiles_[index];
    auto source = openRegularFile(folderFd_.get(), tile.fileName, kMaxTileBytes);
    if (!source) return fail(tileFailure(source.error().kind, source.error().error, tile));
    if (auto error = createTileFile(tile)) return fail(*error);
    // One 64 KiB stack buffer is reused for every chunk of the tile.
    char buffer[kCopyChunk];
    size_t copied = 0;
    for (size_t got = 1; got > 0; copied += got) {
      // Each chunk first checks for a cancel. The read is then tested against the room left,
      // kMaxTileBytes - copied, which cannot wrap because copied never passes the cap.
      if (isCanceled()) return fail(canceled());
      if (const int error = readSome(source->fd.get(), buffer, sizeof buffer, got))
        return fail(tileFailure(FileKind::Unreadable, error, tile));
      // The file may grow while it is read.
      if (got > kMaxTileBytes - copied) return fail(tileFailure(FileKind::TooLarge, 0, tile));
      if (const int error = writeAll(tileFile_.get(), buffer, got)) return fail(cannotWrite(error));
    }
    tileWritten(index, [](PackageLoad& load, size_t next) { load.copyTile(next); });
  }

  // URL packages: the list, then one request per tile, one at a time, each
  // answer handled by a step on the pool.

  void request(std::string url, size_t limit, std::function<bool(const uint8_t*, size_t)> sink,
               std::function<void(PackageLoad&, HttpResponse)> answer) {
    // The lock is held across the service call, so cancel() either finds canceled_ already set
    // here or finds pendingRequest_ set.
    MutexLock lock(mutex_);
    if (canceled_) {
      finishLater(canceled());
      return;
    }
    HttpRequest request;
    request.url = std::move(url);
    request.maxResponseBytes = limit;
    request.bodySink = std::move(sink);
    // The answer is not handled on the service's thread but posted as a step. The response is
    // wrapped in a shared_ptr so the step can be copied into a std::function without copying the
    // response.
    pendingRequest_ = HttpServiceFactory::getInstance()->request(
        std::move(request),
        [self = shared_from_this(), answer = std::move(answer)](HttpResponse response) {
          self->then([answer, response = std::make_shared<HttpResponse>(std::move(response))](
                         PackageLoad& load) { answer(load, std::move(*response)); });
        });
  }

  // Why the exchange failed, when it did; `tooLarge` when the answer was over its cap.
  std::optional<TileRegionError> httpFailure(const HttpResponse& response,
                                             const TileRegionError& tooLarge) {
    // A cancel wins even over a successful answer, so a load canceled while its request finished
    // still ends as Canceled.
    if (isCanceled()) return canceled();
    if (response) return std::nullopt;
    switch (response.error().type) {
      case HttpRequestErrorType::RequestCancelled:
        return canceled();
      // A RangeError is reported as the caller's tooLarge error, meaning the answer went over
      // maxResponseBytes.
      case HttpRequestErrorType::RangeError:
        return tooLarge;
      default:
        return failure(TileRegionErrorType::Other, response.error().message);
    }
  }

  // For example, code 503 with what " for tile x" reads "Region package answered HTTP 503 for tile
  // x".
  static TileRegionError answered(int32_t code, std::string_view what = {}) {
    return failure(TileRegionErrorType::Other,
                   "Region package answered HTTP " + std::to_string(code) + std::string(what));
  }

  void requestList() {
    request(
        urlOf(fetch_.source, kRegionPackageList), kMaxListBytes, nullptr,
        [](PackageLoad& load, HttpResponse response) {
          // With no sink, the whole list arrives in response->body, capped at kMaxListBytes.
          if (auto error = load.httpFailure(response, listFailure(FileKind::TooLarge, 0)))
            return load.fail(*error);
          if (response->code == 404) return load.fail(noPackage());
          if (response->code != 200) return load.fail(answered(response->code));
          const auto& body = response->body;
          if (auto error = load.takeList({reinterpret_cast<const char*>(body.data()), body.size()}))
            return load.fail(*error);
          load.requestTile(0);
        });
  }

  void requestTile(size_t index) {
    if (index == tiles_.size()) return finish(std::move(tiles_));
    if (auto error = createTileFile(tiles_[index])) return fail(*error);
    // Cleared for each tile, so tileAnswered sees only a write error from this tile's transfer.
    writeError_ = 0;
    // Runs on the HTTP service's thread while the tile arrives.
    auto sink = [this](const uint8_t* data, size_t size) {
      // A false return tells the service the write failed; the error is kept for tileAnswered.
      writeError_ = writeAll(tileFile_.get(), reinterpret_cast<const char*>(data), size);
      return writeError_ == 0;
    };
    request(
        urlOf(fetch_.source, tiles_[index].fileName), kMaxTileBytes, std::move(sink),
        [index](PackageLoad& load, HttpResponse response) { load.tileAnswered(index, response); });
  }

  void tileAnswered(size_t index, const HttpResponse& response) {
    const auto& tile = tiles_[index];
    if (auto error = httpFailure(response, tileFailure(FileKind::TooLarge, 0, tile))) {
      // A failed write in the sink explains the failed exchange better than the service's error
      // and keeps ENOSPC as DiskFull; a cancel still reports Canceled.
      if (writeError_ != 0 && error->type != TileRegionErrorType::Canceled)
        return fail(cannotWrite(writeError_));
      return fail(*error);
    }
    if (response->code == 404) return fail(tileFailure(FileKind::Absent, 0, tile));
    if (response->code != 200) return fail(answered(response->code, " for tile " + tile.fileName));
    tileWritten(index, [](PackageLoad& load, size_t next) { load.requestTile(next); });
  }

  RegionPackageFetch fetch_;
  // Touched by one step at a time, and by the HTTP service's thread while a
  // tile arrives, when no step runs.
  std::vector<PackagedTile> tiles_;
  std::filesystem::path folder_;
  UniqueFd folderFd_;
  UniqueFd tileFile_;
  // Set by the sink on the HTTP service's thread and read by tileAnswered in the step that
  // follows.
  int writeError_ = 0;

  Mutex mutex_;
  bool canceled_ LUMORA_GUARDED_BY(mutex_) = false;
  bool finished_ LUMORA_GUARDED_BY(mutex_) = false;
  // The id of the request in flight, for cancel(); set by request() and cleared by finish().
  std::optional<uint64_t> pendingRequest_ LUMORA_GUARDED_BY(mutex_);
};

}  // namespace

// Splits on '\n', drops a trailing '\r' and skips blank lines, so "a\r\n\r\nb\n" gives a and b. A
// name must parse as a tile and print back as itself, so only the layout's own spelling is
// accepted.
Expected<std::vector<PackagedTile>, std::string> parseRegionPackageList(std::string_view text) {
  std::vector<PackagedTile> tiles;
  // These views point into text, which outlives this call's use of them; the set catches a name
  // listed twice.
  std::set<std::string_view> seen;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto name = text.substr(start, end - start);
    start = end + 1;
    if (name.ends_with('\r')) name.remove_suffix(1);
    if (name.empty()) continue;
    const auto tile = tileFromFileName(name);
    if (!tile || tileFileName(tile->first, tile->second) != name)
      return makeUnexpected("not a tile file name: " + messageExcerpt(name, 80));
    if (!seen.insert(name).second) return makeUnexpected("tile listed twice: " + std::string(name));
    // Checked before adding, so the 100001st name fails.
    if (tiles.size() == kMaxTiles) return makeUnexpected(std::string("too many tiles"));
    tiles.push_back({std::string(name), tile->first, tile->second});
  }
  if (tiles.empty()) return makeUnexpected(std::string("no tiles listed"));
  return tiles;
}

std::shared_ptr<Cancelable> fetchRegionPackage(RegionPackageFetch fetch) {
  // make_shared is required here, because start() and the steps call shared_from_this.
  auto load = std::make_shared<PackageLoad>(std::move(fetch));
  load->start();
  return load;
}

}  // namespace lumora::common::bindings
