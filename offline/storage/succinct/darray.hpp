// Select index over the ones (or, negated, the zeros) of a bit vector:
// blocks of 1024 positions with sub-blocks of 32.
#pragma once

#include <bit>
#include <cstdint>

#include "lumora/offline/storage/succinct/bit_vector.hpp"
#include "lumora/offline/storage/succinct/broadword.hpp"

namespace succinct::detail {

// With Negate set, Word complements every word, so the same code selects zeros instead of ones.
template <class Bytes, bool Negate>
class darray {
 public:
  static constexpr uint64_t kBlockSize = 1024;
  static constexpr uint64_t kSubblockSize = 32;

  void map(mapper::map_visitor<Bytes>& visitor) {
    m_positions = visitor.template scalar<uint64_t>();
    m_block_inventory = visitor.template vector<int64_t>();
    m_subblock_inventory = visitor.template vector<uint16_t>();
    m_overflow_positions = visitor.template vector<uint64_t>();
    // Each inventory needs one entry per started block of its size: 2050 positions need 3 block
    // entries and 65 sub-block entries.
    if (Blocks(kBlockSize) > m_block_inventory.size() ||
        Blocks(kSubblockSize) > m_subblock_inventory.size()) {
      Corrupted();
    }
  }

  uint64_t num_positions() const { return m_positions; }

  // Position of the indexed bit of rank i.
  uint64_t select(const bit_vector<Bytes>& bits, uint64_t i) const {
    if (i >= m_positions) Corrupted();
    // A non-negative entry is the position of the block's first indexed bit. A negative entry is
    // -(start + 1) into m_overflow_positions, which lists every position of that block explicitly:
    // -5 means the block's positions begin at entry 4.
    const int64_t block = m_block_inventory[i / kBlockSize];
    if (block < 0) {
      const uint64_t entry = static_cast<uint64_t>(-(block + 1)) + i % kBlockSize;
      if (entry >= m_overflow_positions.size()) Corrupted();
      return m_overflow_positions[entry];
    }
    // The sub-block offset is relative to the block start; the sum is the position of the indexed
    // bit of rank i rounded down to a multiple of 32.
    const uint64_t start = static_cast<uint64_t>(block) + m_subblock_inventory[i / kSubblockSize];
    uint64_t r = i % kSubblockSize;
    if (r == 0) return start;
    uint64_t w = start / 64;
    if (w >= bits.num_words()) Corrupted();
    // Bits below start are masked off and the bit at start is counted as rank 0 of the sub-block,
    // so for i = 35 the scan looks for the fourth indexed bit from start.
    uint64_t word = Word(bits, w) & (~uint64_t{0} << (start % 64));
    for (;;) {
      const uint64_t ones = static_cast<uint64_t>(std::popcount(word));
      if (r < ones) break;
      r -= ones;
      // Running past the last word means the inventories and the bits disagree.
      if (++w >= bits.num_words()) Corrupted();
      word = Word(bits, w);
    }
    return 64 * w + broadword::select_in_word(word, r);
  }

 private:
  uint64_t Blocks(uint64_t size) const { return m_positions / size + (m_positions % size != 0); }
  static uint64_t Word(const bit_vector<Bytes>& bits, uint64_t w) {
    return Negate ? ~bits.word(w) : bits.word(w);
  }
  [[noreturn]] void Corrupted() const { kvist::ThrowCorrupted("darray", m_block_inventory.name()); }

  uint64_t m_positions = 0;
  mapper::dd_vector<int64_t, Bytes> m_block_inventory;
  mapper::dd_vector<uint16_t, Bytes> m_subblock_inventory;
  mapper::dd_vector<uint64_t, Bytes> m_overflow_positions;
};

}  // namespace succinct::detail
