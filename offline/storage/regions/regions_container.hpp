// The region records of a boundary family, found through an Elias-Fano
// sequence of record offsets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "lumora/offline/storage/io/mapped_file.hpp"
#include "lumora/offline/storage/regions/regions_decoder.hpp"
#include "lumora/offline/storage/succinct/elias_fano.hpp"

namespace kvist::cont {

class RegionsContainerT {
 public:
  using Bytes = ::succinct::mapper::MemoryBytes;

  RegionsContainerT(io::MappedFileReader records, io::MappedFileReader offsets,
                    const coding::PointCoder::Params& params, bool hasCenter)
      : m_records(std::move(records)),
        m_offsetsHandle(std::move(offsets)),
        m_decoder(params, hasCenter) {
    ::succinct::mapper::map_visitor<Bytes> visitor{Bytes(m_offsetsHandle)};
    m_offsets.map(visitor);
  }
  RegionsContainerT(const RegionsContainerT&) = delete;
  RegionsContainerT& operator=(const RegionsContainerT&) = delete;

  uint64_t size() const { return m_offsets.size() == 0 ? 0 : m_offsets.size() - 1; }

  geom::MultiRegion GetRegion(uint32_t index) const {
    auto [cur, end] = Record(index);
    io::BufferSource src(cur, end, m_records.GetName());
    return m_decoder.GetRegion(src);
  }

  // Reads only the record's head: the centre comes first, one varint.
  Point GetCenter(uint32_t index) const {
    auto [cur, end] = Record(index);
    const uint8_t* head = cur + std::min<ptrdiff_t>(end - cur, kCenterBytes);
    io::BufferSource src(cur, head, m_records.GetName());
    return m_decoder.GetCenter(src);
  }

 private:
  // The longest varint of a 64-bit value.
  static constexpr ptrdiff_t kCenterBytes = 10;

  // The record's bytes, held in memory.
  std::pair<const uint8_t*, const uint8_t*> Record(uint32_t index) const {
    const auto [s, e] = m_offsets.select_range(index);
    if (e < s || e > m_records.Size()) ThrowCorrupted("region record offsets", m_records.GetName());
    return {m_records.Data() + s, m_records.Data() + e};
  }

  io::MappedFileReader m_records;
  io::MappedFileReader m_offsetsHandle;
  ::succinct::elias_fano_t<Bytes> m_offsets;
  impl::RegionsDecoder m_decoder;
};

}  // namespace kvist::cont
