// House numbers: a bit-packed number each, or, where flagged, a stored text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "lumora/offline/storage/strings/strings_container.hpp"
#include "lumora/offline/storage/succinct/rs_bit_vector.hpp"

namespace kvist::cont {

class HNumbersContainer {
 public:
  using Bytes = ::succinct::mapper::MemoryBytes;

  // The file holds a 4-byte count and a 1-byte width, with the packed numbers starting at byte 5.
  HNumbersContainer(const io::FilesContainerR& container, const std::string& name)
      : m_numbers(container.GetFileReader(name)),
        m_count(m_numbers.ReadLE<uint32_t>(0)),
        m_width(m_numbers.ReadLE<uint8_t>(4)),
        m_areaSize(m_numbers.Size() - 5),
        m_flagsHandle(container.GetMemReader(fext::Concat(name, fext::SUF_IDX))),
        m_strings(container, name) {
    if (m_width > 31) ThrowCorrupted("house number width", m_numbers.GetName());
    ::succinct::mapper::map_visitor<Bytes> visitor{Bytes(m_flagsHandle)};
    m_flags.map(visitor);
  }

  uint32_t size() const { return m_count; }

  std::string Get(uint32_t i) const {
    // rank(i) counts the flagged ids before i. That is the text index of a flagged id, and i -
    // rank is the slot of an unflagged one among the numbers.
    const uint64_t rank = m_flags.rank(i);
    if (m_flags[i]) return m_strings.GetText(rank);
    // A 64-bit window, so that every width up to 31 bits reads whole at any bit offset.
    if (rank > i) ThrowCorrupted("house number flags", m_numbers.GetName());
    // Example: width 10, i 7 and rank 2 give slot 5 at bit 50, so q is 6 and the shift is 2 when
    // the area is large enough.
    const uint64_t p = (i - rank) * m_width;
    // Areas shorter than 8 bytes shrink the window to the whole area.
    const uint64_t window = std::min<uint64_t>(8, m_areaSize);
    const uint64_t q = std::min(p / 8, m_areaSize - window);
    const uint64_t shift = p - 8 * q;
    // A slot whose bits run past the window throws instead of being read.
    if (shift + m_width > 8 * window) ThrowCorrupted("house number index", m_numbers.GetName());
    uint64_t x = 0;
    m_numbers.Read(5 + q, &x, window);
    return std::to_string((x >> shift) & ((uint64_t{1} << m_width) - 1));
  }

 private:
  io::CachedFileReader m_numbers;
  uint32_t m_count;
  uint8_t m_width;
  uint64_t m_areaSize;
  io::MappedFileReader m_flagsHandle;
  ::succinct::rs_bit_vector_t<Bytes> m_flags;
  StringsContainer m_strings;
};

}  // namespace kvist::cont
