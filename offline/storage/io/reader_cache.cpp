/*
 * Hashes page numbers into slot indexes, picks a slot count from the section size, and seeds every
 * slot so that it matches no page before its first real load.
 */
#include "lumora/offline/storage/io/reader_cache.hpp"

#include <algorithm>
#include <bit>

namespace kvist::io {

uint32_t PageHash(uint64_t page) {
  // The two 32-bit halves are XORed together before the mixing steps.
  uint32_t h = static_cast<uint32_t>(page >> 32) ^ static_cast<uint32_t>(page);
  h = (h ^ 61) ^ (h >> 16);
  h = h * 9;
  h = h ^ (h >> 4);
  h = h * 0x27D4EB2Du;
  h = h ^ (h >> 15);
  return h;
}

uint8_t CacheLogSlots(uint64_t sectionSize) {
  // For example, a 1 MiB section gives 1048576 / 51200 = 20, bit_width 5, so 32 slots; a 100 KB
  // section gives 2, which is raised to 4, so 16 slots.
  return static_cast<uint8_t>(std::max<int>(4, std::bit_width(sectionSize / 51200)));
}

void Cache::Init(uint8_t k) {
  m_slots.assign(size_t{1} << k, Slot{});
  m_mask = (uint32_t{1} << k) - 1;
  for (uint32_t i = 0; i <= m_mask; ++i) {
    uint64_t p = 0;
    // Finds the smallest page whose hash falls outside slot i, so marking it loaded can never
    // answer a lookup that lands in i.
    while ((PageHash(p) & m_mask) == i)
      ++p;
    m_slots[i].page = p;
    m_slots[i].loaded = true;
  }
}

}  // namespace kvist::io
