// The compressed id-set coding of trie leaves: bitmap, delta list, Rice-coded
// sorted list, or a link to another leaf.
#pragma once

#include <cstdint>
#include <vector>

#include "lumora/offline/storage/io/reader_source.hpp"

namespace kvist::cbv {

enum IdSetKind : uint32_t { Bitmap = 0, DeltaList = 1, RiceList = 2, Link = 3 };

struct Serialization {
  // Decodes one set from the source into ids (emptied first); returns the kind.
  static uint32_t Load(io::BufferSource& src, std::vector<uint32_t>& ids);
};

}  // namespace kvist::cbv

namespace kvist::coding {

// Reads the Rice parameter k, then appends count ids of the gap-coded list.
void DecodeSortedImpl_KBits(io::BufferSource& src, std::vector<uint32_t>& ids, uint32_t count);

}  // namespace kvist::coding
