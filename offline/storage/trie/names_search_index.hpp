// The names trie of one object family and the typo budget of a query token.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/offline/storage/trie/trie.hpp"

namespace ind {

class NamesSearchIndex {
 public:
  using Reader = ds::trie::SuccinctTrieReader<kvist::io::CachedFileReader>;
  using TrieT = ds::trie::Trie<kvist::io::CachedFileReader>;

  // A family whose trie sections are missing or cannot be mapped gets an empty
  // index (the warning is logged); damaged trie bytes throw.
  NamesSearchIndex(const kvist::io::FilesContainerR& container, const std::string& baseName) {
    try {
      m_reader = std::make_unique<Reader>(container, fext::Concat(baseName, fext::SUF_SEARCH));
      m_trie.emplace(m_reader.get());
    } catch (const kvist::io::FilesContainerR::TagNotFoundException&) {
      m_reader.reset();
    } catch (const kvist::io::MappedFile::MapException&) {
      m_reader.reset();
    }
  }

  bool IsEmpty() const { return !m_reader; }
  const Reader* GetReader() const { return m_reader.get(); }
  const TrieT* GetTrie() const { return m_trie ? &*m_trie : nullptr; }

  static size_t GetErrorsCount(std::u32string_view token) {
    if (token.size() < 4) return 0;
    return std::min<size_t>(token.size() / 3, 3);
  }

 private:
  std::unique_ptr<Reader> m_reader;
  std::optional<TrieT> m_trie;
};

}  // namespace ind
