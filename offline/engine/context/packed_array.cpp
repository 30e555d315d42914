/*
 * Reads a section of fixed-width unsigned entries: a header of a little-endian four-byte count and
 * a one-byte bit width, then the entries packed from the least significant bit up. The constructor
 * rejects widths above 32 and any count whose bits overrun the section, so Get can assume the
 * entry's bits are present.
 */
#include "lumora/offline/engine/context/packed_array.hpp"

#include <algorithm>

#include "lumora/offline/storage/io/exception.hpp"

namespace search {

namespace {
constexpr uint64_t kHeader = 5;
constexpr uint8_t kMaxWidth = 32;
}  // namespace

PackedArray::PackedArray(kvist::io::MappedFileReader section) : m_section(std::move(section)) {
  const uint8_t* data = m_section.Data();
  if (m_section.Size() < kHeader) kvist::ThrowCorrupted("packed array header", m_section.GetName());
  m_count = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
            static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  m_width = data[4];
  m_packed = data + kHeader;
  m_packedSize = m_section.Size() - kHeader;
  if (m_width > kMaxWidth || uint64_t{m_count} * m_width > m_packedSize * 8) {
    kvist::ThrowCorrupted("packed array width or count", m_section.GetName());
  }
}

uint32_t PackedArray::Get(uint32_t i) const {
  // A 64-bit window read byte by byte, so no entry and no width reads past the section.
  const uint64_t bit = uint64_t{i} * m_width;
  const uint64_t first = bit >> 3;
  const uint64_t end = std::min<uint64_t>(first + 8, m_packedSize);
  uint64_t window = 0;
  for (uint64_t b = first; b < end; ++b)
    window |= uint64_t{m_packed[b]} << (8 * (b - first));
  // The window needs at most 7 offset bits plus 32 entry bits. For example, with width 5, entry 3
  // starts at bit 15, so it is read from byte 1 shifted right by 7. A width of 0 gives a zero mask
  // and always reads 0.
  const uint64_t mask = (uint64_t{1} << m_width) - 1;
  return static_cast<uint32_t>((window >> (bit & 7)) & mask);
}

}  // namespace search
