/*
 * Tracks, for each region, the tile variants it holds and, for each variant, the regions holding
 * it and one search front. An update runs whole under the store's mutex and collects change and
 * error notices, which are delivered only after the lock is released. A front is created with a
 * variant's first region and dropped with its last, and lookups scan the fronts newest first. A
 * generation check drops deliveries that a newer one has overtaken.
 */
#include "lumora/offline/engine/regions/offline_regions_store.hpp"

#include <algorithm>

namespace lumora::search {

using ChangeType = OfflineIndexChangeEvent::Type;

OfflineRegionsStoreImpl::OfflineRegionsStoreImpl(
    std::shared_ptr<OfflineIndexObserverMux> indexObservers,
    std::shared_ptr<SearchOfflineEventsSender> eventsSender)
    : indexObservers_(std::move(indexObservers)),
      eventsSender_(std::move(eventsSender)),
      notices_(indexObservers_) {}

OfflineRegionsStoreImpl::~OfflineRegionsStoreImpl() {
  // The observer goes before the fronts it feeds.
  tileStoreSubscription_.reset();
}

bool OfflineRegionsStoreImpl::admit(const std::string& regionId, RegionGeneration generation) {
  // Generation 0 skips the check and records nothing.
  if (generation == 0) return true;
  auto& applied = appliedGenerations_[regionId];
  // Only a lower number is stale: with 5 applied, 4 is dropped while 5 is applied again.
  if (generation < applied) return false;
  applied = generation;
  return true;
}

void OfflineRegionsStoreImpl::removeVariant(const std::string& regionId,
                                            const common::TileVariant& variant,
                                            IndexNotices& notices) {
  auto node = variantNodes_.find(variant);
  if (node != variantNodes_.end()) {
    node->second.search->removeRegion(regionId);
    node->second.regions.erase(regionId);
    // When the last region leaves, the front is released and its order entry goes with it.
    if (node->second.regions.empty()) {
      variantNodes_.erase(node);
      auto entry = std::find(variantOrder_.begin(), variantOrder_.end(), variant);
      if (entry != variantOrder_.end()) variantOrder_.erase(entry);
    }
  }
  // The Removed notice is filed even when the variant had no node.
  notices.changes.push_back({ChangeType::Removed, regionId, variant.dataset, variant.version});
}

void OfflineRegionsStoreImpl::update(const std::string& regionId, RegionTiles tiles,
                                     IndexNotices& notices) {
  if (auto old = regionVariants_.find(regionId); old != regionVariants_.end()) {
    for (const auto& variant : old->second) {
      // Variants the region no longer lists are removed first. A move from version 1 to 2
      // announces Removed for 1, then Added for 2.
      if (!tiles.contains(variant)) removeVariant(regionId, variant, notices);
    }
  }

  std::set<common::TileVariant> variants;
  for (auto& [variant, variantTiles] : tiles) {
    variants.insert(variant);
    // operator[] creates the node the first time a variant is seen.
    auto& node = variantNodes_[variant];
    node.regions.insert(regionId);
    ChangeType type = ChangeType::Updated;
    // A new front is announced as Added and appended as the newest in variantOrder_; an existing
    // one reports Updated.
    if (!node.search) {
      node.search =
          std::make_shared<SearchOffline>(variant.dataset, variant.version, eventsSender_);
      variantOrder_.push_back(variant);
      type = ChangeType::Added;
    }
    // Each tile the front rejects becomes an error notice tagged with the region and the variant.
    for (auto& [tile, message] : node.search->addOrUpdateRegion(regionId, variantTiles)) {
      notices.errors.push_back(
          {regionId, variant.dataset, variant.version, std::move(tile), std::move(message)});
    }
    notices.changes.push_back({type, regionId, variant.dataset, variant.version});
  }

  // Empty tiles, as removeRegion passes, erase the region's entry altogether.
  if (!variants.empty()) {
    regionVariants_[regionId] = std::move(variants);
  } else {
    regionVariants_.erase(regionId);
  }
}

void OfflineRegionsStoreImpl::addOrUpdateRegion(const std::string& regionId, RegionTiles tiles,
                                                RegionGeneration generation) {
  {
    common::MutexLock lock(mutex_);
    // A stale delivery changes and files nothing, though deliver below still drains what others
    // filed.
    if (!admit(regionId, generation)) return;
    IndexNotices notices;
    update(regionId, std::move(tiles), notices);
    // Filing under the store lock keeps notice order equal to update order.
    notices_.file(std::move(notices));
  }
  // Runs outside the lock so observers can call back into the store without deadlocking.
  notices_.deliver();
}

void OfflineRegionsStoreImpl::removeRegion(const std::string& regionId,
                                           RegionGeneration generation) {
  // Removal is an update to no tiles, so every held variant is announced as Removed and the
  // generation is checked the same way.
  addOrUpdateRegion(regionId, {}, generation);
}

const std::shared_ptr<SearchOffline>* OfflineRegionsStoreImpl::findSearch(
    const std::optional<std::string>& dataset, const std::optional<std::string>& version) const {
  // Reverse order returns the most recently created front that matches.
  for (auto variant = variantOrder_.rbegin(); variant != variantOrder_.rend(); ++variant) {
    if (dataset && variant->dataset != *dataset) continue;
    if (version && variant->version != *version) continue;
    // update and removeVariant keep variantOrder_ and variantNodes_ in step, so at() finds the
    // node.
    return &variantNodes_.at(*variant).search;
  }
  return nullptr;
}

std::shared_ptr<SearchOffline> OfflineRegionsStoreImpl::getSearch(
    const std::optional<std::string>& dataset, const std::optional<std::string>& version) const {
  common::MutexLock lock(mutex_);
  const auto* search = findSearch(dataset, version);
  return search ? *search : nullptr;
}

std::optional<OfflineRegionsStoreImpl::ReservedSearch> OfflineRegionsStoreImpl::reserveSearch(
    const std::optional<std::string>& dataset, const std::optional<std::string>& version) const {
  common::MutexLock lock(mutex_);
  const auto* search = findSearch(dataset, version);
  if (!search) return std::nullopt;
  // The reservation is made under the same lock as the lookup, so no update can fall between them.
  return ReservedSearch{*search, (*search)->reserveRequest()};
}

}  // namespace lumora::search
