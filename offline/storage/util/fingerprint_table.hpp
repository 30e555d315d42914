// A fixed table that remembers 64-bit fingerprints of recently added keys,
// shared from any thread: a fingerprint takes the slot of its low bits,
// replacing whatever was there. The memory is all taken at construction.
// A key never added matches only if its fingerprint equals the kept one of
// its slot in every bit but the lowest: for well-mixed fingerprints, odds of
// 2^(logSlots - 63) per lookup.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace kvist {

class FingerprintTable {
 public:
  explicit FingerprintTable(uint8_t logSlots)
      : m_slots(size_t{1} << logSlots), m_mask((uint64_t{1} << logSlots) - 1) {}

  bool Contains(uint64_t fingerprint) const {
    return m_slots[fingerprint & m_mask].load(std::memory_order_relaxed) == Kept(fingerprint);
  }
  void Add(uint64_t fingerprint) {
    m_slots[fingerprint & m_mask].store(Kept(fingerprint), std::memory_order_relaxed);
  }

 private:
  // 0 marks an empty slot.
  static uint64_t Kept(uint64_t fingerprint) { return fingerprint | 1; }

  std::vector<std::atomic<uint64_t>> m_slots;
  uint64_t m_mask;
};

}  // namespace kvist
