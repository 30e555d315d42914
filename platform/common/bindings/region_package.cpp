#include "platform/common/bindings/region_package.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "platform/common/bindings/tile_store_layout.hpp"
#include "platform/common/guarded_call.hpp"
#include "platform/common/http_service.hpp"
#include "platform/common/mutex.hpp"
#include "platform/common/scheduler.hpp"
#include "platform/common/url_policy.hpp"

namespace lumora::common::bindings {
namespace {

constexpr size_t kMaxListBytes = 1u << 20;
constexpr size_t kMaxTiles = 100000;
constexpr size_t kMaxTileBytes = 256u << 20;

TileRegionError failure(TileRegionErrorType type, std::string message) {
  return {type, std::move(message)};
}

TileRegionError canceled() {
  return failure(TileRegionErrorType::Canceled, "Region load canceled");
}

bool isUrl(std::string_view source) {
  return source.starts_with("http://") || source.starts_with("https://");
}

// Tile file names hold '%' of their own encoding; nothing else needs escaping.
std::string urlOf(const std::string& base, std::string_view name) {
  std::string url = base;
  if (!url.ends_with('/')) url.push_back('/');
  for (char c : name)
    url += c == '%' ? std::string("%25") : std::string(1, c);
  return url;
}

// The fetch, shared by the thread that runs it and the caller's cancelable.
class PackageLoad final : public Cancelable, public std::enable_shared_from_this<PackageLoad> {
 public:
  explicit PackageLoad(RegionPackageFetch fetch) : fetch_(std::move(fetch)) {}

  void start() {
    if (isUrl(fetch_.source)) {
      if (!fetch_.networkAllowed)
        return finishLater(failure(TileRegionErrorType::Other, "Network access is restricted"));
      if (!isAllowedServiceUrl(fetch_.source))
        return finishLater(failure(TileRegionErrorType::Other, "Region package URL not allowed"));
      requestList();
    } else {
      Scheduler::GetThreadPool()->schedule([self = shared_from_this()] { self->readFolder(); });
    }
  }

  void cancel() override {
    std::optional<uint64_t> pending;
    {
      MutexLock lock(mutex_);
      if (canceled_ || finished_) return;
      canceled_ = true;
      pending = pendingRequest_;
    }
    // A pending request answers RequestCancelled, which finishes the load;
    // between requests the next step sees the flag.
    if (pending) HttpServiceFactory::getInstance()->cancelRequest(*pending, [](bool) {});
  }

 private:
  using Result = Expected<std::vector<PackagedTile>, TileRegionError>;

  bool isCanceled() {
    MutexLock lock(mutex_);
    return canceled_;
  }

  // Drops the caller's callbacks once done: they may hold this load's
  // cancelable, which holds the load.
  void finish(Result result) {
    {
      MutexLock lock(mutex_);
      if (finished_) return;
      finished_ = true;
      pendingRequest_.reset();
    }
    auto finished = std::exchange(fetch_.finished, nullptr);
    fetch_.progress = nullptr;
    if (finished)
      callGuarded(
          "Region package callback", [&] { finished(std::move(result)); }, "tile-store");
  }

  void finishLater(TileRegionError error) {
    Scheduler::GetThreadPool()->schedule([self = shared_from_this(), error = std::move(error)] {
      self->finish(makeUnexpected(error));
    });
  }

  void reportProgress(uint64_t completed) {
    if (fetch_.progress)
      callGuarded(
          "Region package progress", [&] { fetch_.progress(completed, tiles_.size()); },
          "tile-store");
  }

  std::optional<TileRegionError> takeList(std::string_view text) {
    auto tiles = parseRegionPackageList(text);
    if (!tiles) return failure(TileRegionErrorType::Other, "Bad region package: " + tiles.error());
    tiles_ = std::move(*tiles);
    reportProgress(0);
    return std::nullopt;
  }

  // Folder packages.

  static std::optional<std::string> readFile(const std::filesystem::path& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      bytes.append(buffer, static_cast<size_t>(in.gcount()));
      if (bytes.size() > limit) return std::nullopt;
    }
    return in.bad() ? std::nullopt : std::optional(std::move(bytes));
  }

  void readFolder() {
    const std::filesystem::path folder(fetch_.source);
    const auto list = readFile(folder / kRegionPackageList, kMaxListBytes);
    if (!list)
      return finish(makeUnexpected(
          failure(TileRegionErrorType::DoesNotExist, "No region package at the given source")));
    if (auto error = takeList(*list)) return finish(makeUnexpected(*error));
    for (size_t i = 0; i < tiles_.size(); ++i) {
      if (isCanceled()) return finish(makeUnexpected(canceled()));
      auto bytes = readFile(folder / tiles_[i].fileName, kMaxTileBytes);
      if (!bytes) return finish(makeUnexpected(missingTile(tiles_[i])));
      tiles_[i].bytes = std::move(*bytes);
      reportProgress(i + 1);
    }
    if (isCanceled()) return finish(makeUnexpected(canceled()));
    finish(std::move(tiles_));
  }

  static TileRegionError missingTile(const PackagedTile& tile) {
    return failure(TileRegionErrorType::Other, "Region package is missing tile " + tile.fileName);
  }

  // URL packages: the list, then one request per tile, one at a time.

  void request(std::string url, size_t limit, std::function<void(HttpResponse)> answer) {
    MutexLock lock(mutex_);
    if (canceled_) {
      finishLater(canceled());
      return;
    }
    HttpRequest request;
    request.url = std::move(url);
    request.maxResponseBytes = limit;
    pendingRequest_ = HttpServiceFactory::getInstance()->request(
        std::move(request), [self = shared_from_this(), answer = std::move(answer)](
                                HttpResponse response) { answer(std::move(response)); });
  }

  std::optional<TileRegionError> httpFailure(const HttpResponse& response) {
    if (!response) {
      if (response.error().type == HttpRequestErrorType::RequestCancelled || isCanceled())
        return canceled();
      return failure(TileRegionErrorType::Other, response.error().message);
    }
    if (isCanceled()) return canceled();
    return std::nullopt;
  }

  void requestList() {
    request(urlOf(fetch_.source, kRegionPackageList), kMaxListBytes, [this](HttpResponse response) {
      if (auto error = httpFailure(response)) return finish(makeUnexpected(*error));
      if (response->code == 404)
        return finish(makeUnexpected(
            failure(TileRegionErrorType::DoesNotExist, "No region package at the given source")));
      if (response->code != 200)
        return finish(makeUnexpected(
            failure(TileRegionErrorType::Other,
                    "Region package answered HTTP " + std::to_string(response->code))));
      const auto& body = response->body;
      if (auto error = takeList({reinterpret_cast<const char*>(body.data()), body.size()}))
        return finish(makeUnexpected(*error));
      requestTile(0);
    });
  }

  void requestTile(size_t index) {
    if (index == tiles_.size()) return finish(std::move(tiles_));
    request(urlOf(fetch_.source, tiles_[index].fileName), kMaxTileBytes,
            [this, index](HttpResponse response) {
              if (auto error = httpFailure(response)) return finish(makeUnexpected(*error));
              if (response->code != 200) return finish(makeUnexpected(missingTile(tiles_[index])));
              tiles_[index].bytes.assign(response->body.begin(), response->body.end());
              reportProgress(index + 1);
              requestTile(index + 1);
            });
  }

  RegionPackageFetch fetch_;
  std::vector<PackagedTile> tiles_;  // touched by one step at a time

  Mutex mutex_;
  bool canceled_ GUARDED_BY(mutex_) = false;
  bool finished_ GUARDED_BY(mutex_) = false;
  std::optional<uint64_t> pendingRequest_ GUARDED_BY(mutex_);
};

}  // namespace

Expected<std::vector<PackagedTile>, std::string> parseRegionPackageList(std::string_view text) {
  std::vector<PackagedTile> tiles;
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
      return makeUnexpected("not a tile file name: " + std::string(name.substr(0, 80)));
    if (!seen.insert(name).second) return makeUnexpected("tile listed twice: " + std::string(name));
    if (tiles.size() == kMaxTiles) return makeUnexpected(std::string("too many tiles"));
    tiles.push_back({std::string(name), tile->first, tile->second, {}});
  }
  if (tiles.empty()) return makeUnexpected(std::string("no tiles listed"));
  return tiles;
}

std::shared_ptr<Cancelable> fetchRegionPackage(RegionPackageFetch fetch) {
  auto load = std::make_shared<PackageLoad>(std::move(fetch));
  load->start();
  return load;
}

}  // namespace lumora::common::bindings
