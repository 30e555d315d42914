// An Elias-Fano sequence laid out in a window of a cached reader.
#pragma once

#include <cstdint>

#include "lumora/offline/storage/succinct/elias_fano.hpp"

namespace kvist::cont::succinct {

template <class Reader>
class EfIncreasingVector {
 public:
  using Bytes = ::succinct::mapper::ReaderBytes<Reader>;

  EfIncreasingVector(const Reader& reader, uint64_t start, uint64_t size) {
    ::succinct::mapper::map_visitor<Bytes> visitor(Bytes(reader, start, size));
    m_ef.map(visitor);
  }

  uint64_t size() const { return m_ef.size(); }
  uint64_t operator[](uint64_t i) const { return m_ef.select(i); }

 private:
  ::succinct::elias_fano_t<Bytes> m_ef;
};

}  // namespace kvist::cont::succinct
