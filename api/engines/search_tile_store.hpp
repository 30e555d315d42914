// The public wrapper of a common tile store: configures it with the service
// endpoint and the access token, and loads and removes offline regions,
// answering with public values.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lumora/api/engines/search_cancelable.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/tile_region_load_options.hpp"
#include "lumora/platform/common/tile_types.hpp"

namespace LumoraSearch {

class SearchTileStore {
 public:
  using CommonTileStore = lumora::common::bindings::TileStore;
  using RegionResult = lumora::common::Expected<lumora::common::TileRegion, TileRegionError>;
  using ProgressCallback = std::function<void(const lumora::common::TileRegionLoadProgress&)>;
  using RegionCompletion = std::function<void(RegionResult)>;

  // The failure of the factories that look for the stored token.
  struct AccessTokenNotFound {};
  using Created = lumora::common::Expected<std::shared_ptr<SearchTileStore>, AccessTokenNotFound>;

  // The service's default endpoint, the same for every store.
  static const std::string& defaultEndPoint();

  // The library's default store.
  explicit SearchTileStore(const std::string& accessToken);
  SearchTileStore(std::shared_ptr<CommonTileStore> commonTileStore, const std::string& accessToken);
  // The store kept in `path`.
  SearchTileStore(const std::string& accessToken, const std::filesystem::path& path);
  // As the first two with the stored access token of the service provider;
  // without one nothing is made.
  static Created create();
  static Created create(std::shared_ptr<CommonTileStore> commonTileStore);
  virtual ~SearchTileStore() = default;
  SearchTileStore(const SearchTileStore&) = delete;
  SearchTileStore& operator=(const SearchTileStore&) = delete;

  virtual std::shared_ptr<CommonTileStore> commonTileStore() const { return commonTileStore_; }
  virtual void setCommonTileStore(std::shared_ptr<CommonTileStore> store) {
    commonTileStore_ = std::move(store);
  }

  // Starts the load; nothing is reported back.
  virtual void loadTileRegion(const std::string& id,
                              const lumora::common::TileRegionLoadOptions& options);
  // Progress and the completion run on the store's threads, not re-posted.
  virtual std::shared_ptr<SearchCancelable> loadTileRegion(
      const std::string& id, const lumora::common::TileRegionLoadOptions& options,
      ProgressCallback progress, RegionCompletion completion);
  virtual void removeTileRegion(const std::string& id);
  // The completion runs on the main queue.
  virtual void removeTileRegion(const std::string& id, RegionCompletion completion);

  // Sets the endpoint, then the token, for the search data domain.
  virtual void configure(CommonTileStore& tileStore, const std::string& accessToken);

  // The public form of a store answer.
  static RegionResult convert(
      const lumora::common::Expected<lumora::common::TileRegion, lumora::common::TileRegionError>&
          answer);

 private:
  std::shared_ptr<CommonTileStore> commonTileStore_;
};

}  // namespace LumoraSearch
