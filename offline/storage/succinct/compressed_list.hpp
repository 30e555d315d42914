// A list of arbitrary integers, each stored as value + 1 without its top bit,
// delimited by an Elias-Fano sequence of bit offsets.
#pragma once

#include <cstdint>

#include "lumora/offline/storage/succinct/elias_fano.hpp"

namespace succinct {

template <class Bytes>
class elias_fano_compressed_list_t {
 public:
  void map(mapper::map_visitor<Bytes>& visitor) {
    m_ef.map(visitor);
    m_bits.map(visitor);
  }

  uint64_t size() const { return m_ef.size() == 0 ? 0 : m_ef.size() - 1; }

  uint64_t operator[](uint64_t i) const {
    const auto [a, b] = m_ef.select_range(i);
    if (b < a || b - a > 63) m_bits.Corrupted();
    const uint64_t n = b - a;
    if (n == 0) return 0;
    return ((uint64_t{1} << n) | m_bits.get_bits(a, n)) - 1;
  }

 private:
  elias_fano_t<Bytes> m_ef;
  bit_vector<Bytes> m_bits;
};

}  // namespace succinct
