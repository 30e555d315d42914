// Monotone sequences in Elias-Fano coding: high parts in unary, low bits packed.
#pragma once

#include <cstdint>
#include <utility>

#include "lumora/offline/storage/succinct/darray.hpp"

namespace succinct {

// Value k is stored as a one at position (value k >> m_l) + k in m_high_bits and its low m_l bits
// at bit k * m_l of m_low_bits; m_high_bits_d1 finds the k-th one.
template <class Bytes>
class elias_fano_t {
 public:
  // The fields are read in this exact order, each following the last in the visitor.
  void map(mapper::map_visitor<Bytes>& visitor) {
    m_size = visitor.template scalar<uint64_t>();
    m_high_bits.map(visitor);
    m_high_bits_d1.map(visitor);
    m_high_bits_d0.map(visitor);
    m_low_bits.map(visitor);
    m_l = visitor.template scalar<uint8_t>();
    if (m_l > 63) kvist::ThrowCorrupted("Elias-Fano low width", visitor.name());
  }

  // Number of values.
  uint64_t size() const { return m_high_bits_d1.num_positions(); }

  uint64_t select(uint64_t i) const {
    const uint64_t h = m_high_bits_d1.select(m_high_bits, i);
    // The i-th one at position h has i ones before it, so h - i is the high part: with m_l = 2, i
    // = 3 and h = 9, the value is 24 plus the low bits.
    return ((h - i) << m_l) | Low(i);
  }

  // (value i, value i + 1); i + 1 is below size().
  std::pair<uint64_t, uint64_t> select_range(uint64_t i) const {
    if (i + 1 >= size()) m_high_bits.Corrupted();
    const uint64_t h = m_high_bits_d1.select(m_high_bits, i);
    const uint64_t first = ((h - i) << m_l) | Low(i);
    // The next value's one is the first set bit after h, found by scanning words instead of a
    // second select.
    uint64_t w = (h + 1) / 64;
    if (w >= m_high_bits.num_words()) m_high_bits.Corrupted();
    uint64_t word = m_high_bits.word(w) & (~uint64_t{0} << ((h + 1) % 64));
    while (word == 0) {
      if (++w >= m_high_bits.num_words()) m_high_bits.Corrupted();
      word = m_high_bits.word(w);
    }
    const uint64_t p = 64 * w + static_cast<uint64_t>(std::countr_zero(word));
    // That one is the (i + 1)-th, so p - i - 1 is the next value's high part.
    return {first, ((p - i - 1) << m_l) | Low(i + 1)};
  }

 private:
  // With m_l = 0 every value is its high part alone.
  uint64_t Low(uint64_t k) const { return m_l == 0 ? 0 : m_low_bits.get_bits(k * m_l, m_l); }

  uint64_t m_size = 0;
  bit_vector<Bytes> m_high_bits;
  detail::darray<Bytes, false> m_high_bits_d1;
  detail::darray<Bytes, true> m_high_bits_d0;
  bit_vector<Bytes> m_low_bits;
  uint8_t m_l = 0;
};

}  // namespace succinct
