// Geo index of the trie kind: cells' digit texts are keys of a succinct trie
// whose leaves hold the ids filed at each cell.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/storage/coding/id_set_leaf.hpp"
#include "offline/storage/geo/covering.hpp"
#include "offline/storage/geo/unique_filter_callback.hpp"
#include "offline/storage/trie/trie.hpp"

namespace kvist {

template <class Reader = io::CachedFileReader>
class TrieGeoIndexT {
 public:
  using TrieReader = ds::trie::SuccinctTrieReader<Reader>;
  using TrieT = ds::trie::Trie<Reader>;

  explicit TrieGeoIndexT(std::unique_ptr<TrieReader> reader)
      : m_reader(std::move(reader)), m_trie(m_reader.get()) {}

  bool HasReader() const { return m_reader != nullptr; }

  template <class Fn>
  void ForEachCell(const std::vector<std::pair<covering::CellId, TrieSearchType>>& cells,
                   Fn& fn) const {
    if (!m_reader) return;
    TrieGeoindexLeaf leaf;
    for (const auto& [cell, type] : cells) {
      const std::string key = cell.ToString();
      if (key.empty()) continue;
      const auto [first, end] = type == TrieSearchType::Prefix ? PrefixRange(key) : ExactRange(key);
      for (uint32_t rank = first; rank < end; ++rank) {
        m_reader->GetLeaf(rank, leaf);
        for (uint32_t id : leaf.m_ids)
          fn(id);
      }
    }
  }

 private:
  std::pair<uint32_t, uint32_t> PrefixRange(const std::string& key) const {
    const uint64_t range = m_trie.PrefixSearch(key);
    if (range == TrieT::kNoPrefix) return {0, 0};
    return {static_cast<uint32_t>(range), static_cast<uint32_t>(range >> 32)};
  }

  std::pair<uint32_t, uint32_t> ExactRange(const std::string& key) const {
    typename TrieT::NodeHandle h;
    for (const char c : key) {
      const uint64_t next = m_trie.BinarySearch(h, static_cast<uint8_t>(c));
      if (next == TrieT::kNotFound) return {0, 0};
      h = TrieT::NodeHandle::Unpack(next);
    }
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
