// Maps a succinct structure over bytes held in memory, as the readers map it
// over a tile.
#pragma once

#include <cstdint>
#include <vector>

#include "lumora/offline/storage/succinct/mapper.hpp"

namespace testsupport {

// Reads an S from the start of bytes; end, when given, gets how many bytes it took.
template <class S>
S MapStructure(const std::vector<uint8_t>& bytes, uint64_t* end = nullptr) {
  using succinct::mapper::MemoryBytes;
  succinct::mapper::map_visitor<MemoryBytes> v(MemoryBytes(bytes.data(), bytes.size(), "bytes"));
  S s;
  s.map(v);
  if (end) *end = v.position();
  return s;
}

}  // namespace testsupport
