// offline/engine/regions: the attached regions, per tile variant, as the tile store delivers
// them, and the observers of index changes.
//
// Keeps one offline search front per tile variant that any downloaded region
// holds, with the regions that hold it, and announces every index change.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "lumora/offline/engine/front/region_tiles.hpp"
#include "lumora/offline/engine/front/search_offline.hpp"
#include "lumora/offline/engine/regions/notice_queue.hpp"
#include "lumora/offline/engine/regions/offline_index_observer_mux.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

// Loads and removals of a region are numbered in the order they start; a
// delivery numbered below one already applied to its region is stale (a slow
// load must not bring back older tiles). 0 numbers nothing: always applied.
using RegionGeneration = uint64_t;

class OfflineRegionsStore {
 public:
  virtual ~OfflineRegionsStore() = default;
  virtual void addOrUpdateRegion(const std::string& regionId, RegionTiles tiles,
                                 RegionGeneration generation) = 0;
  virtual void removeRegion(const std::string& regionId, RegionGeneration generation) = 0;
};

class OfflineRegionsStoreImpl final : public OfflineRegionsStore {
 public:
  struct VariantNode {
    std::set<std::string> regions;
    std::shared_ptr<SearchOffline> search;
  };

  OfflineRegionsStoreImpl(std::shared_ptr<OfflineIndexObserverMux> indexObservers,
                          std::shared_ptr<SearchOfflineEventsSender> eventsSender);
  ~OfflineRegionsStoreImpl() override;

  // Makes the region hold exactly the variants of `tiles`, each with exactly
  // its tiles. Observers hear of it after the store's lock is released.
  void addOrUpdateRegion(const std::string& regionId, RegionTiles tiles,
                         RegionGeneration generation = 0) override;
  void removeRegion(const std::string& regionId, RegionGeneration generation = 0) override;

  // The newest front whose dataset and version match; an absent selector
  // matches any.
  std::shared_ptr<SearchOffline> getSearch(const std::optional<std::string>& dataset,
                                           const std::optional<std::string>& version) const;

  // The front getSearch gives, with a request reserved on it in the same
  // step. Updates run whole under the store's lock, so the request searches
  // the tiles of before an update or of after it, also when the update moves
  // its region to another front (a new data version) or removes it. Empty
  // when no front matches.
  struct ReservedSearch {
    std::shared_ptr<SearchOffline> search;
    api::Search::Reserved request;
  };
  std::optional<ReservedSearch> reserveSearch(const std::optional<std::string>& dataset,
                                              const std::optional<std::string>& version) const;

  // Released first on destruction: unregisters the tile-store observer.
  void setTileStoreSubscription(std::shared_ptr<void> subscription) {
    tileStoreSubscription_ = std::move(subscription);
  }

 private:
  const std::shared_ptr<SearchOffline>* findSearch(const std::optional<std::string>& dataset,
                                                   const std::optional<std::string>& version) const
      LUMORA_REQUIRES(mutex_);
  bool admit(const std::string& regionId, RegionGeneration generation) LUMORA_REQUIRES(mutex_);
  void update(const std::string& regionId, RegionTiles tiles, IndexNotices& notices)
      LUMORA_REQUIRES(mutex_);
  void removeVariant(const std::string& regionId, const common::TileVariant& variant,
                     IndexNotices& notices) LUMORA_REQUIRES(mutex_);

  mutable common::Mutex mutex_;
  std::map<std::string, std::set<common::TileVariant>> regionVariants_ LUMORA_GUARDED_BY(mutex_);
  std::shared_ptr<OfflineIndexObserverMux> indexObservers_;
  std::shared_ptr<SearchOfflineEventsSender> eventsSender_;
  std::map<common::TileVariant, VariantNode> variantNodes_ LUMORA_GUARDED_BY(mutex_);
  std::list<common::TileVariant> variantOrder_ LUMORA_GUARDED_BY(mutex_);  // oldest front first
  std::map<std::string, RegionGeneration> appliedGenerations_ LUMORA_GUARDED_BY(mutex_);
  NoticeQueue notices_;
  std::shared_ptr<void> tileStoreSubscription_;
};

}  // namespace lumora::search
