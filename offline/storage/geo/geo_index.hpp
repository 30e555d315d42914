// The geo index of an object family: the trie kind or the interval kind,
// whichever the file holds.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "lumora/offline/storage/geo/interval_geo_index.hpp"
#include "lumora/offline/storage/geo/trie_geo_index.hpp"

namespace kvist {

// Holds one index, whose kind is chosen at construction by the files the container has. Queries
// dispatch to it through the variant.
class GeoIndex {
 public:
  using TrieKind = std::unique_ptr<TrieGeoIndexCommonT<io::CachedFileReader>>;
  using IntervalKind = std::unique_ptr<IntervalGeoIndexCommonT>;

  GeoIndex(const io::FilesContainerR& container, const std::string& name, const Rect& box) {
    const std::string_view suffixes[] = {fext::SUF_SIZE,   fext::SUF_CHARS,
                                         fext::SUF_LEAFS,  fext::SUF_TOPOLOGY,
                                         fext::SUF_ENDING, fext::SUF_LEAF_OFFSETS};
    // The trie kind needs all six trie files under the name. If any one is missing, the bare name
    // must exist as an interval section, or construction throws.
    const bool trie =
        std::all_of(std::begin(suffixes), std::end(suffixes),
                    [&](std::string_view s) { return container.IsExist(fext::Concat(name, s)); });
    if (trie) {
      std::unique_ptr<ds::trie::SuccinctTrieReader<io::CachedFileReader>> reader;
      try {
        reader =
            std::make_unique<ds::trie::SuccinctTrieReader<io::CachedFileReader>>(container, name);
      } catch (const io::MappedFile::MapException&) {
        // A trie that cannot be mapped answers every query with nothing; damaged bytes throw.
      }
      // After a map failure, reader is still null here, and the trie index is built with it.
      m_index = std::make_unique<TrieGeoIndexCommonT<io::CachedFileReader>>(std::move(reader), box);
    } else if (container.IsExist(name)) {
      m_index = std::make_unique<IntervalGeoIndexCommonT>(container.GetFileReader(name), box);
    } else {
      throw std::invalid_argument("Can't construct GeoIndex from input container");
    }
  }
  GeoIndex(const GeoIndex&) = delete;
  GeoIndex& operator=(const GeoIndex&) = delete;

  // Exposes the variant to callers that need the concrete kind.
  const std::variant<TrieKind, IntervalKind>& Get() const { return m_index; }

  template <class Fn>
  void ForEachInRect(const Rect& rect, Fn&& fn) const {
    // Both kinds take the same rectangle and callback, so one generic lambda serves either
    // alternative.
    std::visit([&](const auto& index) { index->ForEachInRect(rect, fn); }, m_index);
  }

 private:
  std::variant<TrieKind, IntervalKind> m_index;
};

}  // namespace kvist
