// A boundary family: its region records and its geo index, over the box of
// the file's meta section.
#pragma once

#include <memory>
#include <string>

#include "lumora/offline/storage/geo/geo_index.hpp"
#include "lumora/offline/storage/meta/compress_meta_info.hpp"
#include "lumora/offline/storage/regions/regions_container.hpp"

namespace ind {

class BoundariesHolderT {
 public:
  BoundariesHolderT(const kvist::io::FilesContainerR& container, const std::string& baseName,
                    bool hasCenter) {
    // Only the box, margin and bit depths of the meta section are read here.
    const vobr::util::CompressMetaInfo meta(container.GetMemReader(fext::META), false);
    kvist::io::MappedFileReader records =
        container.GetCopyReader(fext::Concat(baseName, fext::SUF_GEOMETRY));
    kvist::io::MappedFileReader offsets = container.GetMemReader(
        fext::Concat(fext::Concat(baseName, fext::SUF_GEOMETRY), fext::SUF_OFFSET));
    // The coder's box is widened by the margin on every side, but the geo index gets the plain
    // box. Example: minLon 10 with margin 0.5 starts the coder's box at 9.5 and the index's box at
    // 10.
    const kvist::coding::PointCoder::Params params{
        {meta.minLon - meta.margin, meta.minLat - meta.margin, meta.maxLon + meta.margin,
         meta.maxLat + meta.margin},
        meta.xBits,
        meta.yBits};
    m_regions = std::make_unique<kvist::cont::RegionsContainerT>(
        std::move(records), std::move(offsets), params, hasCenter);
    m_index = std::make_unique<kvist::GeoIndex>(
        container, fext::Concat(baseName, fext::SUF_GEOINDEX),
        kvist::Rect{meta.minLon, meta.minLat, meta.maxLon, meta.maxLat});
  }

  // Releases the index first and then the regions, the same order that member destruction would
  // take.
  ~BoundariesHolderT() {
    m_index.reset();
    m_regions.reset();
  }

  const kvist::cont::RegionsContainerT& Regions() const { return *m_regions; }
  const kvist::GeoIndex& Index() const { return *m_index; }

 private:
  std::unique_ptr<kvist::cont::RegionsContainerT> m_regions;
  std::unique_ptr<kvist::GeoIndex> m_index;
};

}  // namespace ind
