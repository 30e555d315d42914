// Exact points of a point family: each object's offset inside its grid cell,
// bit-packed, x in the low half of the value and y in the high half.
#pragma once

#include <cstdint>
#include <string>

#include "offline/storage/io/cached_file_reader.hpp"
#include "offline/storage/io/file_ext.hpp"
#include "offline/storage/io/files_container.hpp"
#include "offline/storage/points/prediction_index.hpp"

namespace kvist::geom {

class PointVectorT {
 public:
  PointVectorT(const io::FilesContainerR& container, const std::string& baseName);
  PointVectorT(const PointVectorT&) = delete;
  PointVectorT& operator=(const PointVectorT&) = delete;

  uint32_t size() const { return m_count; }
  Point Get(uint32_t id) const;
  const PredictionIndex& GetPredictionIndex() const { return m_index; }

 private:
  io::CachedFileReader m_reader;
  io::SubReader<io::CachedFileReader> m_values;
  uint32_t m_count = 0;
  uint8_t m_bits = 0;
  uint64_t m_valueMask = 0;
  PredictionIndex m_index;
  uint8_t m_halfBits = 0;
  uint64_t m_partMask = 0;
};

}  // namespace kvist::geom
