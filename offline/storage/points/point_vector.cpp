#include "offline/storage/points/point_vector.hpp"

namespace kvist::geom {

PointVectorT::PointVectorT(const io::FilesContainerR& container, const std::string& baseName)
    : m_reader(container.GetFileReader(fext::Concat(baseName, fext::SUF_GEOMETRY))),
      m_values(&m_reader, 5, m_reader.Size() < 5 ? 0 : m_reader.Size() - 5) {
  m_count = m_reader.ReadLE<uint32_t>(0);
  m_bits = m_reader.ReadLE<uint8_t>(4);
  // A value and its offset in its first byte must fit the 8 bytes read.
  if (m_bits > 57 || (m_count > 0 && (m_values.Size() < 8 || m_bits == 0 ||
                                      (uint64_t{m_count} * m_bits + 7) / 8 > m_values.Size()))) {
    ThrowCorrupted("point vector", m_reader.GetName());
  }
  m_valueMask = (uint64_t{1} << m_bits) - 1;
  m_halfBits = m_bits >> 1;
  m_partMask = (uint64_t{1} << m_halfBits) - 1;
  m_index.Load(container.GetFileReader(fext::Concat(baseName, fext::SUF_GRID)));
}

Point PointVectorT::Get(uint32_t id) const {
  if (id >= m_count) ThrowCorrupted("point id", m_reader.GetName());
  const uint64_t bit = uint64_t{m_bits} * id;
  uint64_t byte = bit >> 3;
  if (byte + 8 > m_values.Size()) byte = m_values.Size() - 8;
  uint64_t word = 0;
  m_values.Read(byte, &word, 8);
  const uint64_t v = (word >> (bit - 8 * byte)) & m_valueMask;
  const Point corner = m_index.GetMinPoint(id);
  const double m = static_cast<double>(m_partMask);
  const double width = m_index.CellWidth();
  const double height = m_index.CellHeight();
  return {corner.x + (static_cast<double>(v & m_partMask) / m) * width,
          corner.y + (static_cast<double>(v >> m_halfBits) / m) * height};
}

}  // namespace kvist::geom
