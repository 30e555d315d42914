// Walks a succinct trie: the child of a node by its label and the key ranks under a prefix.
#pragma once

#include <cstdint>
#include <string_view>

#include "lumora/offline/storage/trie/succinct_trie_reader.hpp"

namespace ds::trie {

template <class Reader = kvist::io::CachedFileReader>
class Trie {
 public:
  static constexpr uint64_t kNotFound = ~uint64_t{0};
  static constexpr uint64_t kNoPrefix = 0xFFFFFFFF;

  struct NodeHandle {
    uint32_t m_id = 0;
    uint32_t m_rank = 0;
    // The packed form that BinarySearch returns: id low, rank high.
    static NodeHandle Unpack(uint64_t packed) {
      return {static_cast<uint32_t>(packed), static_cast<uint32_t>(packed >> 32)};
    }
  };

  explicit Trie(const SuccinctTrieReader<Reader>* reader) : m_reader(reader) {}

  // The child of h with the label, packed, or kNotFound.
  uint64_t BinarySearch(NodeHandle h, uint8_t label) const {
    const auto [firstChild, count] = m_reader->Children(h.m_id);
    uint64_t lo = firstChild;
    uint64_t n = count;
    while (n > 0) {
      const uint64_t mid = lo + n / 2;
      const uint8_t c = m_reader->Label(mid);
      if (c == label) {
        uint32_t rank = h.m_rank + (m_reader->IsEnding(h.m_id) ? 1 : 0);
        for (uint64_t j = firstChild; j < mid; ++j)
          rank += m_reader->SubtreeSize(j);
        return (uint64_t{rank} << 32) | static_cast<uint32_t>(mid);
      }
      if (c < label) {
        lo = mid + 1;
        n = n - n / 2 - 1;
      } else {
        n = n / 2;
      }
    }
    return kNotFound;
  }

  // [first rank, end rank) of the keys under the prefix, packed first low;
  // kNoPrefix when the prefix leaves the trie.
  uint64_t PrefixSearch(std::string_view key) const {
    NodeHandle h;
    for (const char c : key) {
      const uint64_t next = BinarySearch(h, static_cast<uint8_t>(c));
      if (next == kNotFound) return kNoPrefix;
      h = NodeHandle::Unpack(next);
    }
    const uint32_t end = h.m_rank + m_reader->SubtreeSize(h.m_id);
    return (uint64_t{end} << 32) | h.m_rank;
  }

 private:
  const SuccinctTrieReader<Reader>* m_reader;
};

}  // namespace ds::trie
