// core/engine: the core engine entry, its shared scheduler and offline request threads.
//
// The one entry point of the core: online and offline search, retrieve,
// reverse geocoding, category listing, observers and tile stores. Every
// operation may be called from any thread; answers arrive through callbacks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/model/feedback_properties.hpp"
#include "lumora/model/location_provider.hpp"
#include "lumora/model/offline_index_observer.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/search_response.hpp"
#include "lumora/platform/common/tile_store.hpp"
#include "lumora/platform/common/tileset_descriptor.hpp"

namespace lumora::search {

class SearchEngineImpl;
class UserRecordsLayer;

class SearchEngine {
 public:
  SearchEngine(EngineOptions options, std::shared_ptr<LocationProvider> locationProvider);
  virtual ~SearchEngine();
  SearchEngine(const SearchEngine&) = delete;
  SearchEngine& operator=(const SearchEngine&) = delete;

  void addOfflineIndexObserver(std::shared_ptr<OfflineIndexObserver> observer);
  void removeOfflineIndexObserver(const std::shared_ptr<OfflineIndexObserver>& observer);
  // The callback runs once the regions already in the store are indexed.
  void setTileStore(std::shared_ptr<common::TileStore> tileStore, VoidCallback callback);
  void setTileStore(std::shared_ptr<common::TileStore> tileStore);
  void selectTileset(std::optional<std::string> dataset, std::optional<std::string> version);

  void searchOffline(std::string query, std::vector<std::string> categories, SearchOptions options,
                     SearchCallback callback);
  void reverseGeocodingOffline(const ReverseGeoOptions& options, SearchCallback callback);
  void getAddressesOffline(std::string street, Point point, double radius, SearchCallback callback);

  // Each returns the request id at once.
  uint64_t listCategories(CategoryOptions options, CategoriesCallback callback);
  uint64_t search(std::string query, std::vector<std::string> categories, SearchOptions options,
                  SearchCallback callback);
  uint64_t retrieve(RequestOptions request, SearchResult result, SearchCallback callback);
  uint64_t retrieveBucket(RequestOptions request, std::vector<SearchResult> results,
                          SearchCallback callback);
  uint64_t reverseGeocoding(ReverseGeoOptions options, SearchCallback callback);
  void cancel(uint64_t requestId);
  void onSelected(RequestOptions request, SearchResult result);
  // The feedback template; the text arrives on the engine's scheduler.
  void makeFeedbackEvent(RequestOptions request, std::optional<SearchResult> result,
                         FeedbackEventCallback callback);
  void sendFeedback(FeedbackProperties properties, SearchResponse response,
                    std::optional<SearchResult> result);
  // Hands an event made outside the core to the engine's events service: at
  // once with `flush`, else with its next batch. Nothing without telemetry.
  void postEvent(const std::string& eventJson, bool flush);
  void addUserLayer(const std::shared_ptr<UserRecordsLayer>& layer);
  void removeUserLayer(const std::shared_ptr<UserRecordsLayer>& layer);

  // Start and end offsets, in code points, of the name's words that match
  // the query's.
  static std::vector<uint32_t> getHighlights(const std::string& name, const std::string& query);
  static std::string formatAddress(const SearchAddress& address);
  // A new, empty layer on the engines' shared scheduler.
  static std::shared_ptr<UserRecordsLayer> createUserLayer(std::string name, int32_t priority);

  static std::shared_ptr<const common::TilesetDescriptor> createTilesetDescriptor(
      std::string dataset, std::string version);
  static std::shared_ptr<const common::TilesetDescriptor> createPlacesTilesetDescriptor(
      std::string dataset, std::string version);

 private:
  std::unique_ptr<SearchEngineImpl> impl_;
};

}  // namespace lumora::search
