// Geo index of the trie kind: cells' digit texts are keys of a succinct trie
// whose leaves hold the ids filed at each cell.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumora/offline/storage/coding/id_set_leaf.hpp"
#include "lumora/offline/storage/geo/covering.hpp"
#include "lumora/offline/storage/geo/unique_filter_callback.hpp"
#include "lumora/offline/storage/trie/trie.hpp"

namespace kvist {

template <class Reader = io::CachedFileReader>
class TrieGeoIndexT {
 public:
  using TrieReader = ds::trie::SuccinctTrieReader<Reader>;
  using TrieT = ds::trie::Trie<Reader>;

  explicit TrieGeoIndexT(std::unique_ptr<TrieReader> reader)
      : m_reader(std::move(reader)), m_trie(m_reader.get()) {}

  bool HasReader() const { return m_reader != nullptr; }

  // A covering cell's ancestors are prefixes of its key, so each walk resumes
  // from the nodes that the key shares with the key before it.
  template <class Fn>
  void ForEachCell(const std::vector<std::pair<covering::CellId, TrieSearchType>>& cells,
                   Fn& fn) const {
    if (!m_reader) return;
    TrieGeoindexLeaf leaf;
    std::string walked;
    // path[k]: the node after the first k characters of `walked`.
    std::vector<typename TrieT::NodeHandle> path(1);
    for (const auto& [cell, type] : cells) {
      const std::string key = cell.ToString();
      if (key.empty()) continue;
      size_t common = 0;
      while (common + 1 < path.size() && common < key.size() && key[common] == walked[common])
        ++common;
      path.resize(common + 1);
      walked = key;
      if (!Walk(key, path)) continue;
      const auto [first, end] = Range(path.back(), type);
      for (uint32_t rank = first; rank < end; ++rank) {
        m_reader->GetLeaf(rank, leaf);
        for (uint32_t id : leaf.m_ids)
          fn(id);
      }
    }
  }

 private:
  // Extends the path to the whole key; false when the key leaves the trie.
  bool Walk(const std::string& key, std::vector<typename TrieT::NodeHandle>& path) const {
    while (path.size() <= key.size()) {
      const uint64_t next =
          m_trie.BinarySearch(path.back(), static_cast<uint8_t>(key[path.size() - 1]));
      if (next == TrieT::kNotFound) return false;
      path.push_back(TrieT::NodeHandle::Unpack(next));
    }
    return true;
  }

  // The leaf ranks of every key under the node, or of the node's own key.
  std::pair<uint32_t, uint32_t> Range(typename TrieT::NodeHandle h, TrieSearchType type) const {
    if (type == TrieSearchType::Prefix) return {h.m_rank, h.m_rank + m_reader->SubtreeSize(h.m_id)};
    if (!m_reader->IsEnding(h.m_id)) return {0, 0};
    return {h.m_rank, h.m_rank + 1};
  }

  std::unique_ptr<TrieReader> m_reader;
  TrieT m_trie;
};

template <class Reader = io::CachedFileReader>
class TrieGeoIndexCommonT {
 public:
  TrieGeoIndexCommonT(std::unique_ptr<typename TrieGeoIndexT<Reader>::TrieReader> reader,
                      const Rect& box)
      : m_trie(std::move(reader)) {
    m_converter.Init(box);
  }

  template <class Fn>
  void ForEachInRect(const Rect& rect, Fn&& fn) const {
    const auto cells = GetRectCellIds(rect, m_converter, 32);
    util::UniqueFilterCallback<uint32_t, std::remove_reference_t<Fn>> filter(fn);
    m_trie.ForEachCell(cells, filter);
  }

  const TrieGeoIndexT<Reader>& GetTrie() const { return m_trie; }

 private:
  covering::CellIdConverter_2x1 m_converter;
  TrieGeoIndexT<Reader> m_trie;
};

}  // namespace kvist
