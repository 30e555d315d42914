// The region records of a boundary family, found through an Elias-Fano
// sequence of record offsets.
#pragma once

#include <algorithm>
#include <cstdint>

#include "offline/storage/io/cached_file_reader.hpp"
#include "offline/storage/io/mapped_file.hpp"
#include "offline/storage/regions/regions_decoder.hpp"
#include "offline/storage/succinct/elias_fano.hpp"
#include "offline/storage/util/buffer_vector.hpp"

namespace kvist::cont {

class RegionsContainerT {
 public:
  using Bytes = ::succinct::mapper::MemoryBytes;

  RegionsContainerT(io::CachedFileReader records, io::MappedFileReader offsets,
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
    util::buffer_vector<uint8_t, 1024> bytes;
    const uint8_t* cur = Record(index, bytes);
    io::BufferSource src(cur, bytes.data() + bytes.size(), m_records.GetName());
    return m_decoder.GetRegion(src);
  }

  // Reads only the record's head: the centre comes first, one varint.
  Point GetCenter(uint32_t index) const {
    util::buffer_vector<uint8_t, kCenterBytes> bytes;
    const uint8_t* cur = Record(index, bytes, kCenterBytes);
    io::BufferSource src(cur, bytes.data() + bytes.size(), m_records.GetName());
    return m_decoder.GetCenter(src);
  }

 private:
  // The longest varint of a 64-bit value.
  static constexpr uint64_t kCenterBytes = 10;

  // The record's first `most` bytes.
  template <class Buffer>
  const uint8_t* Record(uint32_t index, Buffer& bytes, uint64_t most = UINT64_MAX) const {
    const auto [s, e] = m_offsets.select_range(index);
    if (e < s || e > m_records.Size()) ThrowCorrupted("region record offsets", m_records.GetName());
    const uint64_t n = std::min(e - s, most);
    bytes.resize_no_init(n);
    m_records.Read(s, bytes.data(), n);
    return bytes.data();
  }

  io::CachedFileReader m_records;
  io::MappedFileReader m_offsetsHandle;
  ::succinct::elias_fano_t<Bytes> m_offsets;
  impl::RegionsDecoder m_decoder;
};

}  // namespace kvist::cont
