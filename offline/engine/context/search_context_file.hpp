// A search context over one tile's index file: its section container and meta
// information, opened on the tile store's descriptor.
#pragma once

#include <string>

#include "lumora/offline/engine/context/search_context.hpp"
#include "lumora/offline/storage/io/files_container.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

namespace search {

class SearchContextFile : public SearchContext {
 public:
  // The descriptor stays owned by the caller.
  SearchContextFile(int fd, const std::string& name);

  const kvist::io::FilesContainerR& GetContainer() const { return m_container; }
  const vobr::util::CompressMetaInfo& GetMeta() const { return m_meta; }

  // Tile files keep no street lines: an address point is its own street, a
  // place its own region.
  uint32_t GetPoiStreet(uint32_t id) const override;
  std::vector<kvist::Point> GetStreetGeometry(uint32_t id) const override;
  uint32_t GetPlaceRegion(uint32_t id) const override;

 protected:
  kvist::io::FilesContainerR m_container;
  vobr::util::CompressMetaInfo m_meta;
};

}  // namespace search
