// Texts shared by neighbouring objects: each grid bucket lists its objects'
// text indexes, and the texts are stored once.
#pragma once

#include <cstdint>
#include <string>

#include "lumora/offline/storage/points/prediction_index.hpp"
#include "lumora/offline/storage/strings/strings_container.hpp"
#include "lumora/offline/storage/succinct/ef_increasing_vector.hpp"

namespace kvist::cont {

// Get(i) asks the grid for object i's bucket and the bucket's first object, reads that bucket's
// Elias-Fano list of text indexes from the _idx_plain section, and turns the chosen index into a
// text offset for the base container.
class StringsContainerBucket : public StringsContainerBase {
 public:
  using Bytes = ::succinct::mapper::MemoryBytes;

  // Both offset sequences are mapped once, here, from memory-mapped sections; the grid is held by
  // reference, so it must outlive this container.
  StringsContainerBucket(const io::FilesContainerR& container, const std::string& name,
                         const geom::PredictionIndex& grid)
      : StringsContainerBase(container, name),
        m_bucketPlain(container.GetFileReader(fext::Concat(name, "_idx_plain"))),
        m_bucketOffsetHandle(container.GetMemReader(fext::Concat(name, "_idx_offset"))),
        m_textOffsetHandle(container.GetMemReader(fext::Concat(name, fext::SUF_OFFSET))),
        m_grid(grid) {
    ::succinct::mapper::map_visitor<Bytes> buckets{Bytes(m_bucketOffsetHandle)};
    m_bucketOffsets.map(buckets);
    ::succinct::mapper::map_visitor<Bytes> texts{Bytes(m_textOffsetHandle)};
    m_textOffsets.map(texts);
  }

  std::string Get(uint32_t i) const {
    const auto [bucket, first] = m_grid.GetBucket(i);
    // [s, e) is the byte window of the bucket's index list inside _idx_plain; select_range throws
    // unless bucket + 1 is below the bucket-offset count.
    const auto [s, e] = m_bucketOffsets.select_range(bucket);
    // An empty bucket gives an empty string for any i, with no further check.
    if (s == e) return {};
    if (e < s || e > m_bucketPlain.Size() || i < first) Corrupted();
    // The list is decoded through the cached reader on each call; entry i - first belongs to
    // object i, so with first = 40 and i = 42 the third entry is used.
    succinct::EfIncreasingVector<io::CachedFileReader> indexes(m_bucketPlain, s, e - s);
    if (i - first >= indexes.size()) Corrupted();
    // The entry is a text number; selecting it in m_textOffsets gives where that text starts, so
    // texts shared by several objects are stored once.
    return StringsContainerBase::Get(m_textOffsets.select(indexes[i - first]));
  }

 private:
  [[noreturn]] void Corrupted() const { ThrowCorrupted("bucket strings", m_bucketPlain.GetName()); }

  io::CachedFileReader m_bucketPlain;
  io::MappedFileReader m_bucketOffsetHandle;
  io::MappedFileReader m_textOffsetHandle;
  ::succinct::elias_fano_t<Bytes> m_bucketOffsets;
  ::succinct::elias_fano_t<Bytes> m_textOffsets;
  const geom::PredictionIndex& m_grid;
};

}  // namespace kvist::cont
