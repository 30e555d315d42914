// The context of a boundary tile: administrative places as polygons with
// names, a parent map, ranks and kind bits; finds the deepest ranked place
// holding a point and walks up from a place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lumora/offline/engine/context/names_lookup.hpp"
#include "lumora/offline/engine/context/packed_array.hpp"
#include "lumora/offline/engine/context/search_context_file.hpp"
#include "lumora/offline/storage/regions/boundaries_holder.hpp"
#include "lumora/offline/storage/regions/region.hpp"
#include "lumora/offline/storage/strings/strings_container.hpp"
#include "lumora/offline/storage/trie/names_search_index.hpp"
#include "lumora/offline/storage/util/direct_cache.hpp"
#include "lumora/offline/storage/util/shared_lru_cache.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace search {

// Decoded place polygons of every boundary tile one front holds, under one bound.
using RegionCache =
    kvist::SharedLRUCache<uint32_t, std::shared_ptr<const kvist::geom::MultiRegion>>;

class AdmBoundariesContext : public SearchContextFile {
 public:
  // The polygons of the places a few keystrokes meet, in all tiles: a short
  // prefix in a large region meets a thousand places at once. The outline of
  // a large place alone can take megabytes, so the bytes bound it; the count
  // bounds the entries of the many small ones.
  static constexpr uint64_t kRegionCacheSize = 4096;
  static constexpr size_t kRegionCacheBytes = size_t{16} << 20;
  static std::shared_ptr<RegionCache> MakeRegionCache() {
    return std::make_shared<RegionCache>(kRegionCacheSize, kRegionCacheBytes);
  }

  // Decoded polygons go to the given cache, which other tiles may share.
  // Throws kvist::exception (or a kind of it) when a section is missing or damaged.
  AdmBoundariesContext(int fd, const std::string& name,
                       std::shared_ptr<RegionCache> regions = MakeRegionCache());
  ~AdmBoundariesContext() override;

  // The deepest ranked place that holds the point; kNoId when none.
  uint32_t GetRankedPlace(const kvist::Point& p) const;
  // The nearest ranked ancestor of the place; kNoId when none.
  uint32_t GetRankedParent(uint32_t id) const;
  // The decoded polygons of the place; the caller may keep them past eviction.
  std::shared_ptr<const kvist::geom::MultiRegion> GetRegion(uint32_t id) const;

  uint32_t PlacesCount() const { return m_count; }
  // Parent from the place map: kNoId when the place has none.
  uint32_t GetParentPlace(uint32_t id) const;
  uint32_t GetPlaceRank(uint32_t id) const;
  uint8_t GetPlaceKind(uint32_t id) const;
  // Name under the context's lock; empty when the place has none.
  std::string GetPlaceName(uint32_t id) const;
  const ind::NamesSearchIndex& GetNamesIndex() const { return *m_namesIndex; }
  // The typo-tolerant lookup of a token in the place names, under the context's lock.
  template <class Fn>
  void Search(std::u32string token, bool wholeToken, Fn&& fn) const {
    lumora::common::RecursiveMutexLock lock(m_mutex);
    ind::CorrectionsSearch(*m_namesIndex, std::move(token), wholeToken, false, fn);
  }

  // The parent list of a hit, walking places through `via` (this context for
  // places, an address tile's context for its objects).
  Parents CollectParents(const SearchContext& via, Type type, const SearchResult::Item& item) const;

  void ForEach(Type type, const kvist::Rect& rect, IdFn&& fn) const override;
  void ForEachRange(Type type, const kvist::Rect& rect, RangeFn&& fn) const override;
  kvist::Point GetCenter(Type type, uint32_t id) const override;
  std::string GetName(Type type, uint32_t id) const override;
  uint32_t GetPlace(Type type, uint32_t id) const override;
  uint32_t GetRank(Type type, uint32_t id) const override;
  std::string GetPoiHN(uint32_t id, const std::u32string* token) const override;
  Parents GetParents(Type type, const SearchResult::Item& item) const override;
  bool GetRetrieveInfo(Type type, uint32_t id, RetrieveInfo& info) const override;

 private:
  void CheckId(uint32_t id) const;

  std::unique_ptr<ind::BoundariesHolderT> m_boundaries LUMORA_PT_GUARDED_BY(m_mutex);
  std::unique_ptr<kvist::cont::StringsContainer> m_names LUMORA_PT_GUARDED_BY(m_mutex);
  std::unique_ptr<ind::NamesSearchIndex> m_namesIndex;
  PackedArray m_placeMap;
  kvist::io::MappedFileReader m_ranks;
  PackedArray m_types;
  uint32_t m_count = 0;
  RegionCache::Share m_regions;
  // Centres and names read again on every keystroke that meets their places.
  // A one-letter prefix meets a thousand places, each measured from its
  // centre in every sample: a slot for every place, at most 65,536 (1.5
  // MiB); names, read only for the results shown, a slot for every eighth
  // place, at most 4,096.
  mutable kvist::DirectCache<kvist::Point> m_centres LUMORA_GUARDED_BY(m_mutex){4};
  mutable kvist::DirectCache<std::string> m_placeNames LUMORA_GUARDED_BY(m_mutex){4};
  mutable lumora::common::RecursiveMutex m_mutex;
};

}  // namespace search
