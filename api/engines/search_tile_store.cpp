/*
 * Wraps a common tile store for the search data domain. Each constructor sets the store's endpoint
 * and access token, and the factories read the token from the shared service provider. Load and
 * remove calls pass through to the common store, and convert turns their answers into public
 * results. Only the removal completion is moved to the main queue.
 */
#include "lumora/api/engines/search_tile_store.hpp"

#include "lumora/api/engines/service_provider.hpp"
#include "lumora/model/options.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch {
namespace common = lumora::common;

const std::string& SearchTileStore::defaultEndPoint() {
  // Never destroyed: an engine may still be starting while the process exits.
  static const auto& endPoint = *new std::string(lumora::search::kDefaultBaseUrl);
  return endPoint;
}

SearchTileStore::SearchTileStore(const std::string& accessToken)
    : SearchTileStore(CommonTileStore::create(), accessToken) {}

SearchTileStore::SearchTileStore(std::shared_ptr<CommonTileStore> commonTileStore,
                                 const std::string& accessToken)
    : commonTileStore_(std::move(commonTileStore)) {
  // This runs while the object is still being built, so the virtual call reaches this class's
  // configure and not an override. A store given later through setCommonTileStore is not
  // configured.
  configure(*commonTileStore_, accessToken);
}

SearchTileStore::SearchTileStore(const std::string& accessToken, const std::filesystem::path& path)
    : SearchTileStore(CommonTileStore::createForPath(path), accessToken) {}

SearchTileStore::Created SearchTileStore::create() {
  const auto token = ServiceProvider::shared().getStoredAccessToken();
  // The token is read at each call; without it no store is made and no common store is created.
  if (!token) return common::makeUnexpected(AccessTokenNotFound{});
  return std::make_shared<SearchTileStore>(*token);
}

SearchTileStore::Created SearchTileStore::create(std::shared_ptr<CommonTileStore> commonTileStore) {
  const auto token = ServiceProvider::shared().getStoredAccessToken();
  if (!token) return common::makeUnexpected(AccessTokenNotFound{});
  return std::make_shared<SearchTileStore>(std::move(commonTileStore), *token);
}

void SearchTileStore::configure(CommonTileStore& tileStore, const std::string& accessToken) {
  tileStore.setOption(common::bindings::TileStoreOptions::LumoraAPIURL,
                      common::TileDataDomain::Search, defaultEndPoint());
  tileStore.setOption(common::bindings::TileStoreOptions::LumoraAccessToken,
                      common::TileDataDomain::Search, accessToken);
}

SearchTileStore::RegionResult SearchTileStore::convert(
    const common::Expected<common::TileRegion, common::TileRegionError>& answer) {
  if (answer) return *answer;
  using Case = TileRegionError::Case;
  // Error types that are not listed below have no public case and become other; every case keeps
  // the message.
  Case kind = Case::other;
  switch (answer.error().type) {
    case common::TileRegionErrorType::Canceled:
      kind = Case::canceled;
      break;
    case common::TileRegionErrorType::DoesNotExist:
      kind = Case::doesNotExist;
      break;
    case common::TileRegionErrorType::TilesetDescriptor:
      kind = Case::tilesetDescriptor;
      break;
    case common::TileRegionErrorType::DiskFull:
      kind = Case::diskFull;
      break;
    case common::TileRegionErrorType::TileCountExceeded:
      kind = Case::tileCountExceeded;
      break;
    default:
      break;
  }
  return common::makeUnexpected(TileRegionError{kind, answer.error().message});
}

void SearchTileStore::loadTileRegion(const std::string& id,
                                     const common::TileRegionLoadOptions& options) {
  // The common store gets empty progress and completion callbacks.
  commonTileStore_->loadTileRegion(id, options, {}, {});
}

std::shared_ptr<SearchCancelable> SearchTileStore::loadTileRegion(
    const std::string& id, const common::TileRegionLoadOptions& options, ProgressCallback progress,
    RegionCompletion completion) {
  // The public completion may be empty; the common store still gets this wrapper, which then
  // converts nothing. The returned handle wraps the common store's own cancelable.
  auto finished = [completion = std::move(completion)](
                      common::Expected<common::TileRegion, common::TileRegionError> answer) {
    if (completion) completion(convert(answer));
  };
  return std::make_shared<CommonCancelableWrapper>(
      commonTileStore_->loadTileRegion(id, options, std::move(progress), std::move(finished)));
}

void SearchTileStore::removeTileRegion(const std::string& id) {
  commonTileStore_->removeTileRegion(id);
}

void SearchTileStore::removeTileRegion(const std::string& id, RegionCompletion completion) {
  commonTileStore_->removeTileRegion(
      id, [completion = std::move(completion)](
              common::Expected<common::TileRegion, common::TileRegionError> answer) {
        // The answer is moved into the posted task and converted there, on the main queue; the
        // store's callback only posts it.
        lumora::host::MainQueue::get()->async([completion, answer = std::move(answer)] {
          if (completion) completion(convert(answer));
        });
      });
}

}  // namespace LumoraSearch
