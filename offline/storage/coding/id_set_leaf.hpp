// Trie leaves holding decoded id sets; a link leaf names the leaf that holds its set.
#pragma once

#include <cstdint>
#include <vector>

#include "lumora/offline/storage/coding/id_set_coding.hpp"

namespace kvist {

inline constexpr uint32_t kNoLeaf = 0xFFFFFFFF;

struct IdSetLeaf {
  std::vector<uint32_t> m_ids;
  uint32_t m_next = kNoLeaf;

  void Load(const uint8_t* data, uint64_t size, std::string_view name = {}) {
    const uint8_t* cur = data;
    io::BufferSource src(cur, data + size, name);
    const uint32_t kind = cbv::Serialization::Load(src, m_ids);
    m_next = kind == cbv::Link ? m_ids.front() : kNoLeaf;
  }
};

struct TrieGeoindexLeaf : IdSetLeaf {};

}  // namespace kvist

namespace ind {

struct NamesSearchLeaf : kvist::IdSetLeaf {};

}  // namespace ind
