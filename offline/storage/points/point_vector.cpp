/*
 * Decodes exact points from a bit-packed section: a 4-byte count, a 1-byte bit width, then one
 * value per id, each the id's offset inside its grid cell. The constructor checks the header,
 * precomputes masks and loads the grid from the grid section. Get either asks the grid for the
 * id's cell corner, or, after ReadCell, reuses one corner for a run of ids in the same cell.
 * Decode reads an unaligned 8-byte word holding the value, splits it into x and y, and scales each
 * by the cell size.
 */
#include "lumora/offline/storage/points/point_vector.hpp"

#include <algorithm>
#include <cstring>

namespace kvist::geom {

PointVectorT::PointVectorT(const io::FilesContainerR& container, const std::string& baseName)
    : m_section(container.GetCopyReader(fext::Concat(baseName, fext::SUF_GEOMETRY))) {
  // Five bytes hold the count and the width, so a shorter section has no header.
  if (m_section.Size() < 5) ThrowCorrupted("point vector", Name());
  std::memcpy(&m_count, m_section.Data(), sizeof m_count);
  m_bits = m_section.Data()[4];
  m_values = m_section.Data() + 5;
  m_valuesSize = m_section.Size() - 5;
  // A value and its offset in its first byte must fit the 8 bytes read.
  if (m_bits > 57 || (m_count > 0 && (m_valuesSize < 8 || m_bits == 0 ||
                                      (uint64_t{m_count} * m_bits + 7) / 8 > m_valuesSize))) {
    ThrowCorrupted("point vector", Name());
  }
  m_valueMask = (uint64_t{1} << m_bits) - 1;
  // With m_bits 20, m_halfBits is 10 and m_partMask is 1023, so x and y take 10 bits each.
  m_halfBits = m_bits >> 1;
  m_partMask = (uint64_t{1} << m_halfBits) - 1;
  m_index.Load(container.GetFileReader(fext::Concat(baseName, fext::SUF_GRID)));
}

uint64_t PointVectorT::ValueByte(uint32_t id) const {
  // An out-of-range id throws instead of reading past the values.
  if (id >= m_count) ThrowCorrupted("point id", Name());
  // The clamp keeps the 8-byte read inside the section, and Decode's shift grows to match.
  // Example: 20 bits and 101 ids need 253 bytes; id 100 starts at bit 2000, byte 250 is clamped to
  // 245, and the shift is 2000 - 1960 = 40, so 40 + 20 stays within 64.
  return std::min((uint64_t{m_bits} * id) >> 3, m_valuesSize - 8);
}

Point PointVectorT::Get(uint32_t id) const {
  return Decode(id, m_index.GetMinPoint(id));
}

void PointVectorT::ReadCell(uint32_t first, uint32_t end, CellValues& cell) const {
  cell.first = first;
  cell.end = end;
  // An empty range leaves the corner unchanged, and any Get with that cell then throws.
  if (first < end) cell.corner = m_index.GetMinPoint(first);
}

Point PointVectorT::Get(uint32_t id, const CellValues& cell) const {
  if (id < cell.first || id >= cell.end) ThrowCorrupted("point id outside its cell", Name());
  return Decode(id, cell.corner);
}

Point PointVectorT::Decode(uint32_t id, const Point& corner) const {
  const uint64_t byte = ValueByte(id);
  uint64_t word = 0;
  std::memcpy(&word, m_values + byte, 8);
  const uint64_t bit = uint64_t{m_bits} * id;
  const uint64_t v = (word >> (bit - 8 * byte)) & m_valueMask;
  // Dividing by the part mask makes the largest offset land exactly one cell width from the
  // corner.
  const double m = static_cast<double>(m_partMask);
  const double width = m_index.CellWidth();
  const double height = m_index.CellHeight();
  return {corner.x + (static_cast<double>(v & m_partMask) / m) * width,
          corner.y + (static_cast<double>(v >> m_halfBits) / m) * height};
}

}  // namespace kvist::geom
