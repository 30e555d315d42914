// A mapped array of fixed-width unsigned entries packed least significant bit
// first after a u32 count and a u8 width; the section is checked when opened.
#pragma once

#include <cstdint>

#include "lumora/offline/storage/io/mapped_file.hpp"

namespace search {

class PackedArray {
 public:
  PackedArray() = default;
  // Throws kvist::CorruptedDataException when the header or length contradict each other.
  explicit PackedArray(kvist::io::MappedFileReader section);

  uint32_t size() const { return m_count; }
  // Entry i; i must be below size().
  uint32_t Get(uint32_t i) const;

 private:
  kvist::io::MappedFileReader m_section;
  const uint8_t* m_packed = nullptr;
  uint64_t m_packedSize = 0;
  uint32_t m_count = 0;
  uint8_t m_width = 0;
};

}  // namespace search
