/*
 * Holds one engine's offline tile store behind a mutex, passes each new store on to that engine's
 * core, and makes tileset descriptors through the core search engine's static factories. The token
 * overload of setTileStore wraps the common store in a new SearchTileStore and then goes through
 * the first overload.
 */
#include "lumora/api/engines/search_offline_manager.hpp"

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace LumoraSearch {
namespace {

constexpr const char* kDefaultDataset = "test-dataset";

}  // namespace

SearchOfflineManager::SearchOfflineManager(std::shared_ptr<CoreSearchEngineProtocol> engine,
                                           std::shared_ptr<SearchTileStore> tileStore)
    : engine_(std::move(engine)), tileStore_(std::move(tileStore)) {}

std::shared_ptr<SearchTileStore> SearchOfflineManager::tileStore() const {
  lumora::common::MutexLock lock(mutex_);
  return tileStore_;
}

void SearchOfflineManager::setTileStore(std::shared_ptr<SearchTileStore> tileStore,
                                        std::function<void()> completion) {
  // The common store is read before `tileStore` is moved from. The lock covers only the field
  // swap, so the core call below runs unlocked, and a concurrent tileStore() can return the new
  // store before the core has received it.
  auto common = tileStore->commonTileStore();
  {
    lumora::common::MutexLock lock(mutex_);
    tileStore_ = std::move(tileStore);
  }
  engine_->setTileStore(std::move(common), std::move(completion));
}

void SearchOfflineManager::setTileStore(std::shared_ptr<SearchTileStore::CommonTileStore> tileStore,
                                        const std::string& accessToken,
                                        std::function<void()> completion) {
  setTileStore(std::make_shared<SearchTileStore>(std::move(tileStore), accessToken),
               std::move(completion));
}

SearchOfflineManager::Descriptor SearchOfflineManager::createTilesetDescriptor(
    const std::string& dataset, const std::optional<std::string>& version) {
  // An absent version is passed to the core as empty text.
  return lumora::search::SearchEngine::createTilesetDescriptor(dataset, version.value_or(""));
}

SearchOfflineManager::Descriptor SearchOfflineManager::createPlacesTilesetDescriptor(
    const std::string& dataset, const std::optional<std::string>& version) {
  return lumora::search::SearchEngine::createPlacesTilesetDescriptor(dataset, version.value_or(""));
}

SearchOfflineManager::Descriptor SearchOfflineManager::createDefaultTilesetDescriptor() {
  return createTilesetDescriptor(kDefaultDataset);
}

SearchOfflineManager::Descriptor SearchOfflineManager::createDefaultPlacesTilesetDescriptor() {
  return createPlacesTilesetDescriptor(kDefaultDataset);
}

}  // namespace LumoraSearch
