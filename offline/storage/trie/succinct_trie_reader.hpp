// Reader of a succinct byte trie stored in six sections: leaves, subtree
// sizes, edge labels, topology, key-end bits and leaf offsets.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lumora/offline/storage/coding/id_set_leaf.hpp"
#include "lumora/offline/storage/io/cached_file_reader.hpp"
#include "lumora/offline/storage/io/file_ext.hpp"
#include "lumora/offline/storage/io/files_container.hpp"
#include "lumora/offline/storage/succinct/compressed_list.hpp"
#include "lumora/offline/storage/succinct/rs_bit_vector.hpp"
#include "lumora/offline/storage/util/buffer_vector.hpp"

namespace ds::trie {

// Each node's children are the zeros between the node's one and the next one in m_topology, and a
// child's id is its zero rank; labels, key-end bits and subtree sizes are all indexed by node id,
// and leaves are byte ranges of the leaf section.
template <class Reader = kvist::io::CachedFileReader>
class SuccinctTrieReader {
 public:
  using Bytes = succinct::mapper::MemoryBytes;

  // Any missing section throws from the container; the leaf section is read through the cached
  // reader, the other five are memory-mapped.
  SuccinctTrieReader(const kvist::io::FilesContainerR& container, const std::string& name)
      : m_leafs(container.GetFileReader(fext::Concat(name, fext::SUF_LEAFS))),
        m_sizeHandle(container.GetMemReader(fext::Concat(name, fext::SUF_SIZE))),
        m_charsHandle(container.GetMemReader(fext::Concat(name, fext::SUF_CHARS))),
        m_topologyHandle(container.GetMemReader(fext::Concat(name, fext::SUF_TOPOLOGY))),
        m_endingHandle(container.GetMemReader(fext::Concat(name, fext::SUF_ENDING))),
        m_leafOffsetsHandle(container.GetMemReader(fext::Concat(name, fext::SUF_LEAF_OFFSETS))) {
    Map(m_topology, m_topologyHandle);
    Map(m_ending, m_endingHandle);
    Map(m_leafOffsets, m_leafOffsetsHandle);
    Map(m_sizes, m_sizeHandle);
  }
  SuccinctTrieReader(const SuccinctTrieReader&) = delete;
  SuccinctTrieReader& operator=(const SuccinctTrieReader&) = delete;

  // The children of node v: (first child id, child count).
  std::pair<uint64_t, uint64_t> Children(uint32_t v) const {
    // The one at b has v ones before it, so b - v zeros precede it: for v = 2 with ones at 5 and
    // 8, the children are nodes 3 and 4.
    const auto [b, e] = m_topology.select_range(v);
    if (e <= b || b < v) Corrupted();
    return {b - v, e - b - 1};
  }
  uint8_t Label(uint64_t node) const {
    // One label byte per node, so the chars section's size is also the node count.
    if (node >= m_charsHandle.Size()) Corrupted();
    return m_charsHandle.Data()[node];
  }
  bool IsEnding(uint64_t node) const { return m_ending.get_bit(node); }
  uint32_t SubtreeSize(uint64_t node) const {
    if (node >= m_sizes.size()) Corrupted();
    // The stored value is cut to 32 bits, the width of the ranks Trie builds from it.
    return static_cast<uint32_t>(m_sizes[node]);
  }
  uint64_t NodeCount() const { return m_charsHandle.Size(); }
  // The tile's name, for its errors.
  const std::string& GetName() const { return m_leafs.GetName(); }
  // Leaf k spans [offset k, offset k + 1) in the leaf section, so there is one offset more than
  // leaves.
  uint64_t LeafCount() const { return m_leafOffsets.size() == 0 ? 0 : m_leafOffsets.size() - 1; }

  // Loads leaf k, following links; returns the byte length of the last leaf read.
  template <class Leaf>
  uint64_t GetLeaf(uint32_t k, Leaf& leaf) const {
    // Up to 4096 bytes stay in place; a longer leaf moves the buffer to the heap for the rest of
    // the call.
    kvist::util::buffer_vector<uint8_t, 4096> bytes;
    // A chain longer than the number of leaves must hold a cycle.
    for (uint64_t steps = 0; steps <= LeafCount(); ++steps) {
      const auto [a, b] = m_leafOffsets.select_range(k);
      // A range longer than the whole section is rejected before the read.
      if (b < a || b - a > m_leafs.Size()) Corrupted();
      bytes.resize_no_init(b - a);
      m_leafs.Read(a, bytes.data(), b - a);
      leaf.Load(bytes.data(), b - a, m_leafs.GetName());
      // A leaf whose m_next is not kNoLeaf continues in leaf m_next, and only the last leaf's
      // length is returned.
      if (leaf.m_next == kvist::kNoLeaf) return b - a;
      k = leaf.m_next;
    }
    // Reaching here means the chain took more steps than there are leaves.
    Corrupted();
  }

 private:
  // Each section gets its own visitor starting at its offset 0, so the order of the Map calls does
  // not matter.
  template <class S>
  static void Map(S& structure, const kvist::io::MappedFileReader& handle) {
    succinct::mapper::map_visitor<Bytes> visitor{Bytes(handle)};
    structure.map(visitor);
  }
  [[noreturn]] void Corrupted() const { kvist::ThrowCorrupted("trie", m_leafs.GetName()); }

  Reader m_leafs;
  kvist::io::MappedFileReader m_sizeHandle;
  kvist::io::MappedFileReader m_charsHandle;
  kvist::io::MappedFileReader m_topologyHandle;
  kvist::io::MappedFileReader m_endingHandle;
  kvist::io::MappedFileReader m_leafOffsetsHandle;
  succinct::elias_fano_compressed_list_t<Bytes> m_sizes;
  succinct::rs_bit_vector_t<Bytes> m_topology;
  succinct::bit_vector<Bytes> m_ending;
  succinct::elias_fano_t<Bytes> m_leafOffsets;
};

}  // namespace ds::trie
