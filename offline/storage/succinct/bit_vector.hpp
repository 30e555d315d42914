// A plain bit vector: bit count and 64-bit words, bit i in word i / 64.
#pragma once

#include <cstdint>

#include "lumora/offline/storage/succinct/mapper.hpp"

namespace succinct {

template <class Bytes>
class bit_vector {
 public:
  void map(mapper::map_visitor<Bytes>& visitor) {
    m_size = visitor.template scalar<uint64_t>();
    m_bits = visitor.template vector<uint64_t>();
    if (m_size / 64 + (m_size % 64 != 0) > m_bits.size()) Corrupted();
  }

  uint64_t size() const { return m_size; }
  uint64_t num_words() const { return m_bits.size(); }
  uint64_t word(uint64_t i) const { return m_bits[i]; }

  bool get_bit(uint64_t i) const {
    if (i >= m_size) Corrupted();
    return (m_bits[i / 64] >> (i % 64)) & 1;
  }

  // len bits (0 to 64) from position p, least significant first.
  uint64_t get_bits(uint64_t p, uint64_t len) const {
    if (len == 0) return 0;
    if (len > 64 || p / 64 >= m_bits.size() || len > m_bits.size() * 64 - p) Corrupted();
    const uint64_t w = p / 64;
    const uint64_t s = p % 64;
    uint64_t v = m_bits[w] >> s;
    if (s + len > 64) v |= m_bits[w + 1] << (64 - s);
    return len == 64 ? v : v & ((uint64_t{1} << len) - 1);
  }

  [[noreturn]] void Corrupted() const { kvist::ThrowCorrupted("bit vector", m_bits.name()); }

 private:
  uint64_t m_size = 0;
  mapper::dd_vector<uint64_t, Bytes> m_bits;
};

}  // namespace succinct
