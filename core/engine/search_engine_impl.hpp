// The core engine's implementation: request ids, the shared scheduler, the
// online actor, and the offline state behind one mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/core/engine/offline_request.hpp"
#include "lumora/core/engine/offline_request_threads.hpp"
#include "lumora/core/online/search_online.hpp"
#include "lumora/core/user_records/user_records_layer.hpp"
#include "lumora/model/location_provider.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/platform_client.hpp"
#include "lumora/model/search_response.hpp"
#include "lumora/offline/engine/regions/offline_index_observer_mux.hpp"
#include "lumora/offline/engine/regions/offline_regions_store.hpp"
#include "lumora/platform/common/async_object.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/tile_store.hpp"
#include "lumora/platform/common/tileset_descriptor.hpp"

namespace lumora::search {

class SearchEngineImpl {
 public:
  SearchEngineImpl(EngineOptions options, std::shared_ptr<LocationProvider> locationProvider);

  void addOfflineIndexObserver(std::shared_ptr<OfflineIndexObserver> observer);
  void removeOfflineIndexObserver(const std::shared_ptr<OfflineIndexObserver>& observer);
  void setTileStore(std::shared_ptr<common::TileStore> tileStore, VoidCallback callback = {});
  void selectTileset(std::optional<std::string> dataset, std::optional<std::string> version);

  void searchOffline(std::string query, std::vector<std::string> categories, SearchOptions options,
                     SearchCallback callback);
  void reverseGeocodingOffline(const ReverseGeoOptions& options, SearchCallback callback);
  void getAddressesOffline(std::string street, Point point, double radius, SearchCallback callback);

  uint64_t listCategories(CategoryOptions options, CategoriesCallback callback);
  uint64_t search(std::string query, std::vector<std::string> categories, SearchOptions options,
                  SearchCallback callback);
  uint64_t retrieve(RequestOptions request, SearchResult result, SearchCallback callback);
  uint64_t retrieveBucket(RequestOptions request, std::vector<SearchResult> results,
                          SearchCallback callback);
  uint64_t reverseGeocoding(ReverseGeoOptions options, SearchCallback callback);
  void cancel(uint64_t requestId);
  void onSelected(RequestOptions request, SearchResult result);
  void makeFeedbackEvent(RequestOptions request, std::optional<SearchResult> result,
                         FeedbackEventCallback callback);
  void sendFeedback(FeedbackProperties properties, SearchResponse response,
                    std::optional<SearchResult> result);
  void postEvent(const std::string& eventJson, bool flush);
  void addUserLayer(const std::shared_ptr<UserRecordsLayer>& layer);
  void removeUserLayer(const std::shared_ptr<UserRecordsLayer>& layer);

  static std::shared_ptr<UserRecordsLayer> createUserLayer(std::string name, int32_t priority);

  static std::shared_ptr<const common::TilesetDescriptor> createTilesetDescriptor(
      std::string dataset, std::string version);
  static std::shared_ptr<const common::TilesetDescriptor> createPlacesTilesetDescriptor(
      std::string dataset, std::string version);

 private:
  uint64_t nextRequestId();
  // The selected front with a request reserved on it now: numbered in the
  // order the caller asked, though it runs later on one of several threads,
  // and searching the tiles of now, whatever deliveries come before it runs.
  std::optional<OfflineRegionsStoreImpl::ReservedSearch> offlineSearch() const;
  // The call `member` of the reserved search; empty without one.
  static OfflineCall offlineCall(std::optional<OfflineRegionsStoreImpl::ReservedSearch> reserved,
                                 SearchOffline::ResultT (SearchOffline::*member)(
                                     SearchResponse&, const SearchOffline::Reservation&));
  // Posts one actor call that answers nothing; dropped when the scheduler is gone.
  template <typename Member, typename... Args>
  void post(Member member, Args&&... args);
  // Posts the actor call of one request. A call that cannot be posted, or
  // that throws before its request was answered, answers through `fail`.
  template <typename Member, typename... Args>
  void postRequest(std::function<void(Error)> fail, Member member, Args&&... args);

  EngineOptions options_;
  std::shared_ptr<common::Scheduler> scheduler_;
  std::shared_ptr<PlatformClient> platformClient_;
  std::shared_ptr<OfflineRequestThreads> offlineThreads_;
  common::AsyncObject<SearchOnline> online_;
  std::shared_ptr<OfflineRegionsStoreImpl> regionsStore_ LUMORA_GUARDED_BY(mutex_);
  std::optional<std::string> dataset_ LUMORA_GUARDED_BY(mutex_);
  std::optional<std::string> version_ LUMORA_GUARDED_BY(mutex_);
  std::shared_ptr<OfflineIndexObserverMux> indexObservers_;
  uint64_t requestCounter_ LUMORA_GUARDED_BY(mutex_) = 0;
  mutable common::Mutex mutex_;
};

}  // namespace lumora::search
