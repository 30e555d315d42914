// Exact points of a point family: each object's offset inside its grid cell,
// bit-packed, x in the low half of the value and y in the high half.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/storage/io/file_ext.hpp"
#include "lumora/offline/storage/io/files_container.hpp"
#include "lumora/offline/storage/io/mapped_file.hpp"
#include "lumora/offline/storage/points/prediction_index.hpp"

namespace kvist::geom {

class PointVectorT {
 public:
  PointVectorT(const io::FilesContainerR& container, const std::string& baseName);
  PointVectorT(const PointVectorT&) = delete;
  PointVectorT& operator=(const PointVectorT&) = delete;

  uint32_t size() const { return m_count; }
  Point Get(uint32_t id) const;

  // One grid cell's ids and their corner, looked up once: the points of a
  // cell's ids then cost no grid lookup each.
  struct CellValues {
    Point corner;
    uint32_t first = 0;
    uint32_t end = 0;
  };
  // Takes the cell of the ids [first, end), which share one grid cell.
  void ReadCell(uint32_t first, uint32_t end, CellValues& cell) const;
  // The point of an id whose cell `cell` holds.
  Point Get(uint32_t id, const CellValues& cell) const;
  const PredictionIndex& GetPredictionIndex() const { return m_index; }

 private:
  // The byte at which the 8 bytes holding an id's value start.
  uint64_t ValueByte(uint32_t id) const;
  // The id's point in the cell with the corner.
  Point Decode(uint32_t id, const Point& corner) const;

  const std::string& Name() const { return m_section.GetName(); }

  io::MappedFileReader m_section;     // held in memory
  const uint8_t* m_values = nullptr;  // after the count and the width
  uint64_t m_valuesSize = 0;
  uint32_t m_count = 0;
  uint8_t m_bits = 0;
  uint64_t m_valueMask = 0;
  PredictionIndex m_index;
  uint8_t m_halfBits = 0;
  uint64_t m_partMask = 0;
};

}  // namespace kvist::geom
