// Bit vector with rank and select over 512-bit blocks, 9-bit sub-block ranks
// and select hints every 1024 ones.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "lumora/offline/storage/succinct/bit_vector.hpp"
#include "lumora/offline/storage/succinct/broadword.hpp"

namespace succinct {

// m_block_rank_pairs holds two words per 512-bit block: the ones before the block, then the ranks
// of its sub-words 1 to 7 within it, 9 bits each, sub-word 1 highest. One last pair, whose first
// word is the total count of ones, follows the blocks.
template <class Bytes>
class rs_bit_vector_t {
 public:
  static constexpr uint64_t kBlockWords = 8;
  static constexpr uint64_t kOnesPerHint = 1024;

  void map(mapper::map_visitor<Bytes>& visitor) {
    m_bits.map(visitor);
    m_block_rank_pairs = visitor.template vector<uint64_t>();
    m_select_hints = visitor.template vector<uint64_t>();
    m_select0_hints = visitor.template vector<uint64_t>();
    const uint64_t pairs = m_block_rank_pairs.size();
    // m_blocks leaves out the final pair and must cover every word of the bits.
    if (pairs < 2 || pairs % 2 != 0) m_bits.Corrupted();
    m_blocks = pairs / 2 - 1;
    if (m_blocks < m_bits.num_words() / kBlockWords + (m_bits.num_words() % kBlockWords != 0)) {
      m_bits.Corrupted();
    }
  }

  uint64_t size() const { return m_bits.size(); }
  uint64_t num_ones() const { return m_block_rank_pairs[2 * m_blocks]; }
  bool operator[](uint64_t i) const { return m_bits.get_bit(i); }

  // Ones before position i, for i up to size().
  uint64_t rank(uint64_t i) const {
    if (i >= m_bits.size()) {
      // rank(size()) is the total, read from the final pair.
      if (i == m_bits.size()) return num_ones();
      m_bits.Corrupted();
    }
    const uint64_t block = i / 512;
    const uint64_t sub = (i / 64) % kBlockWords;
    uint64_t r = BlockRank(block) + SubRank(block, sub);
    const uint64_t bit = i % 64;
    // Shifting left by 64 - bit keeps only the bits below i in the word: for i = 70 the word is
    // word 1, sub-word 1, and the shift of 58 leaves bits 64 to 69.
    if (bit != 0) r += static_cast<uint64_t>(std::popcount(m_bits.word(i / 64) << (64 - bit)));
    return r;
  }

  uint64_t select(uint64_t n) const { return SelectInBlock(n, FindBlock(n)); }

  std::pair<uint64_t, uint64_t> select_range(uint64_t n) const {
    const uint64_t block = FindBlock(n);
    const uint64_t first = SelectInBlock(n, block);
    // The next one usually lies in the same block: look there before searching again.
    const uint64_t end = std::min((block + 1) * kBlockWords, m_bits.num_words());
    // Only the rest of the same block is scanned; if it holds no further one, a full select of
    // rank n + 1 gives the second position.
    uint64_t w = (first + 1) / 64;
    if (w < end) {
      uint64_t word = m_bits.word(w) & (~uint64_t{0} << ((first + 1) % 64));
      while (word == 0 && ++w < end)
        word = m_bits.word(w);
      if (w < end) return {first, 64 * w + static_cast<uint64_t>(std::countr_zero(word))};
    }
    return {first, select(n + 1)};
  }

 private:
  uint64_t BlockRank(uint64_t block) const { return m_block_rank_pairs[2 * block]; }
  uint64_t SubRank(uint64_t block, uint64_t sub) const {
    if (sub == 0) return 0;
    // Sub-word k's rank sits at bits (7 - k) * 9: sub-word 1 at bits 54 to 62, sub-word 7 at bits
    // 0 to 8. Nine bits hold the 448 ones at most before sub-word 7.
    return (m_block_rank_pairs[2 * block + 1] >> ((7 - sub) * 9)) & 0x1FF;
  }

  // The block that holds the one of rank n.
  uint64_t FindBlock(uint64_t n) const {
    uint64_t a = 0;
    uint64_t b = m_blocks;
    const uint64_t h = n / kOnesPerHint;
    // The hints narrow the search to [hint h - 1, hint h + 1) only when that range is non-empty
    // and within the blocks; any other hint values leave the whole range.
    if (h < m_select_hints.size()) {
      const uint64_t lo = h == 0 ? 0 : m_select_hints[h - 1];
      const uint64_t hi = m_select_hints[h] + 1;
      if (lo < hi && hi <= m_blocks) {
        a = lo;
        b = hi;
      }
    }
    // Binary search for the last block whose rank before it is at most n; block a always satisfies
    // this, starting from rank 0 at block 0.
    while (b - a > 1) {
      const uint64_t mid = a + (b - a) / 2;
      if (BlockRank(mid) <= n) {
        a = mid;
      } else {
        b = mid;
      }
    }
    return a;
  }

  uint64_t SelectInBlock(uint64_t n, uint64_t block) const {
    const uint64_t before = BlockRank(block);
    if (before > n) m_bits.Corrupted();
    uint64_t r = n - before;
    uint64_t sub = 0;
    // Finds the last sub-word whose in-block rank is at most r, by a linear scan over at most
    // seven ranks.
    while (sub + 1 < kBlockWords && SubRank(block, sub + 1) <= r)
      ++sub;
    r -= SubRank(block, sub);
    const uint64_t w = block * kBlockWords + sub;
    if (w >= m_bits.num_words()) m_bits.Corrupted();
    const uint64_t word = m_bits.word(w);
    // A rank beyond the word's ones means n is not in this block, which includes any n at or above
    // num_ones().
    if (r >= static_cast<uint64_t>(std::popcount(word))) m_bits.Corrupted();
    return 64 * w + broadword::select_in_word(word, r);
  }

  bit_vector<Bytes> m_bits;
  mapper::dd_vector<uint64_t, Bytes> m_block_rank_pairs;
  mapper::dd_vector<uint64_t, Bytes> m_select_hints;
  mapper::dd_vector<uint64_t, Bytes> m_select0_hints;
  uint64_t m_blocks = 0;
};

}  // namespace succinct
