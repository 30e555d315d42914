// One engine's offline side: the tile store it searches offline, handed to
// its core engine, and the descriptors naming the search data to download.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumora/api/engines/search_tile_store.hpp"
#include "lumora/api/values/core_search_engine_protocol.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/tileset_descriptor.hpp"

namespace LumoraSearch {

class SearchOfflineManager {
 public:
  using Descriptor = std::shared_ptr<const lumora::common::TilesetDescriptor>;

  SearchOfflineManager(std::shared_ptr<CoreSearchEngineProtocol> engine,
                       std::shared_ptr<SearchTileStore> tileStore);
  virtual ~SearchOfflineManager() = default;
  SearchOfflineManager(const SearchOfflineManager&) = delete;
  SearchOfflineManager& operator=(const SearchOfflineManager&) = delete;

  virtual std::shared_ptr<SearchTileStore> tileStore() const;
  // Replaces the store at once; `completion` runs on the main queue once
  // the core has taken in the store's regions.
  virtual void setTileStore(std::shared_ptr<SearchTileStore> tileStore,
                            std::function<void()> completion = {});
  virtual void setTileStore(std::shared_ptr<SearchTileStore::CommonTileStore> tileStore,
                            const std::string& accessToken, std::function<void()> completion = {});

  static Descriptor createTilesetDescriptor(const std::string& dataset,
                                            const std::optional<std::string>& version = {});
  static Descriptor createPlacesTilesetDescriptor(const std::string& dataset,
                                                  const std::optional<std::string>& version = {});
  static Descriptor createDefaultTilesetDescriptor();
  static Descriptor createDefaultPlacesTilesetDescriptor();

 private:
  const std::shared_ptr<CoreSearchEngineProtocol> engine_;
  mutable lumora::common::Mutex mutex_;
  std::shared_ptr<SearchTileStore> tileStore_ LUMORA_GUARDED_BY(mutex_);
};

}  // namespace LumoraSearch
