// The context of an address tile: address points with positions, entrances,
// street names and house numbers, their geo index and their name tries;
// places come from the boundary tile that holds the tile.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/context/search_context_file.hpp"
#include "lumora/offline/storage/geo/geo_index.hpp"
#include "lumora/offline/storage/geo/point_coder.hpp"
#include "lumora/offline/storage/io/cached_file_reader.hpp"
#include "lumora/offline/storage/points/point_vector.hpp"
#include "lumora/offline/storage/strings/hnumbers_container.hpp"
#include "lumora/offline/storage/strings/strings_container_bucket.hpp"
#include "lumora/offline/storage/trie/names_search_index.hpp"

namespace search {

class SearchContextAddr : public SearchContextFile {
 public:
  // Entrances of address points as deltas on the meta information's point grid.
  class EntrancesContainer {
   public:
    // Without the section, or with a damaged header, there are no entrances.
    EntrancesContainer(const kvist::io::FilesContainerR& container,
                       const vobr::util::CompressMetaInfo& meta);

    bool HasDeltas() const { return m_reader.has_value(); }
    // The entrance of address point id standing at position.
    kvist::Point Get(uint32_t id, const kvist::Point& position) const;

   private:
    uint32_t Value(uint32_t id) const;

    kvist::coding::PointCoder m_coder;
    std::optional<kvist::io::CachedFileReader> m_reader;
    uint32_t m_count = 0;
    uint8_t m_bits = 0;
    uint64_t m_packedSize = 0;
    uint64_t m_exceptions = 0;
  };

  // Throws the storage layer's exceptions when a required section is missing or
  // damaged, and std::invalid_argument when the tile has no geo index.
  SearchContextAddr(std::shared_ptr<AdmBoundariesContext> parent, int fd, const std::string& name);

  uint32_t PointsCount() const { return m_points.size(); }
  const AdmBoundariesContext& GetParent() const { return *m_parent; }
  const kvist::geom::PointVectorT& GetPoints() const { return m_points; }
  const ind::NamesSearchIndex& GetHouseNumberTrie() const { return m_houseNumberTrie; }
  const ind::NamesSearchIndex& GetStreetTrie() const { return m_streetTrie; }
  const ind::NamesSearchIndex& GetPostcodeTrie() const { return m_postcodeTrie; }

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
  void CheckPoint(uint32_t id) const;

  std::shared_ptr<AdmBoundariesContext> m_parent;
  kvist::geom::PointVectorT m_points;
  EntrancesContainer m_entrances;
  kvist::cont::StringsContainerBucket m_streetNames;
  kvist::GeoIndex m_geoIndex;
  ind::NamesSearchIndex m_houseNumberTrie;
  ind::NamesSearchIndex m_streetTrie;
  ind::NamesSearchIndex m_postcodeTrie;
  kvist::cont::HNumbersContainer m_houseNumbers;
};

}  // namespace search
