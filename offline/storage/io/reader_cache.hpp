// A direct-mapped cache of fixed-size pages of one section.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kvist::io {

// Thomas Wang's 32-bit integer hash of the page number folded to 32 bits.
uint32_t PageHash(uint64_t page);

// Cache slot count exponent for a section of the given size (16 slots at least).
uint8_t CacheLogSlots(uint64_t sectionSize);

class Cache {
 public:
  struct Slot {
    uint64_t page = 0;
    bool loaded = false;
    std::vector<uint8_t> bytes;
  };

  // 2^k fresh slots, each seeded with a page that can never live in it.
  void Init(uint8_t k);
  Slot& SlotOf(uint64_t page) { return m_slots[PageHash(page) & m_mask]; }
  const std::vector<Slot>& Slots() const { return m_slots; }

 private:
  std::vector<Slot> m_slots;
  uint32_t m_mask = 0;
};

class ReaderCache {
 public:
  ReaderCache(uint8_t logSlots, uint8_t logPageSize) : m_logPageSize(logPageSize) {
    m_cache.Init(logSlots);
  }

  // Copies n bytes at pos of the window into dst, loading whole pages; a
  // read of several pages (a large set's leaf) goes straight to dst in one
  // read and leaves the cached pages alone.
  template <class Reader>
  void Read(const Reader& reader, uint64_t pos, void* dst, uint64_t n);

  const Cache& GetCache() const { return m_cache; }

 private:
  static constexpr uint64_t kDirectPages = 4;

  Cache m_cache;
  uint8_t m_logPageSize;
};

template <class Reader>
void ReaderCache::Read(const Reader& reader, uint64_t pos, void* dst, uint64_t n) {
  const uint64_t pageSize = uint64_t{1} << m_logPageSize;
  if (n >= kDirectPages * pageSize) return static_cast<void>(reader.Read(pos, dst, n));
  auto* out = static_cast<uint8_t*>(dst);
  uint64_t page = pos >> m_logPageSize;
  uint64_t inPage = pos - (page << m_logPageSize);
  while (n > 0) {
    Cache::Slot& slot = m_cache.SlotOf(page);
    if (!slot.loaded || slot.page != page) {
      if (slot.bytes.empty()) slot.bytes.resize(pageSize);
      const uint64_t start = page << m_logPageSize;
      const uint64_t length = std::min(reader.Size() - start, pageSize);
      // The slot answers for the page only once the page has loaded.
      slot.loaded = false;
      slot.page = page;
      reader.Read(start, slot.bytes.data(), length);
      slot.loaded = true;
    }
    const uint64_t piece = std::min(pageSize - inPage, n);
    std::copy_n(slot.bytes.data() + inPage, piece, out);
    out += piece;
    n -= piece;
    inPage = 0;
    ++page;
  }
}

}  // namespace kvist::io
