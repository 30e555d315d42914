// What the searches of all tiles of one front keep of the sets they loaded,
// bounded for all tiles at once: the sets that hold ids, each content once
// however many keys found it, the least recently used dropped first; and the
// keys of sets found empty (most keys of a keystroke find nothing in most
// tiles) as fingerprints in a fixed table; and the cells of place sets' boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "lumora/offline/engine/forward/search_set.hpp"
#include "lumora/offline/storage/util/fingerprint_table.hpp"
#include "lumora/offline/storage/util/shared_lru_cache.hpp"

namespace search {

namespace addr {
class PlaceCells;
}

class SetCache {
  // A key names the content it found and that content's set while kept: a
  // word being typed passes through prefixes that find the same ids (once
  // one word alone begins with them), which are kept once.
  struct Found {
    uint64_t content;
    std::weak_ptr<const FinalSet> set;
  };
  using Keys = kvist::SharedLRUCache<SearchSet::Key, Found>;
  using Sets = kvist::SharedLRUCache<uint64_t, std::shared_ptr<const FinalSet>>;
  // The cells of a place set's boxes, by the ids they were built for.
  struct KeptCells {
    std::weak_ptr<const FinalSet::Found> found;
    std::shared_ptr<const addr::PlaceCells> cells;
  };
  using Cells = kvist::SharedLRUCache<const FinalSet::Found*, KeptCells>;

 public:
  // A kept set is read only: a query's token takes what it found into a set
  // of its own (FinalSet::ShareFound).
  using KeptSet = std::shared_ptr<const FinalSet>;

  // A keystroke asks for four sets per token in every tile, most of them
  // empty, which take no entry; the count leaves room for the large sets of
  // short prefixes and common words, which cost the most to load again, to
  // outlive a few keystrokes.
  static constexpr uint64_t kSets = 8192;
  // The sets of short prefixes in a large region, or of very long tokens, are
  // large: a set larger than that alone serves its query and is not kept.
  static constexpr size_t kSetBytes = size_t{64} << 20;
  // The keys of kSets sets, tokens of up to a few hundred characters; longer
  // ones are dropped first.
  static constexpr size_t kKeyBytes = size_t{4} << 20;
  // 2^16 fingerprints: 512 KiB.
  static constexpr uint8_t kLogEmptyKeys = 16;
  // The cells of the place sets of short prefixes, which a keystroke after a
  // street name meets again and again: a thousand places cover tens of
  // thousands of cells of a large region's grid.
  static constexpr uint64_t kPlaceCells = 64;
  static constexpr size_t kPlaceCellsBytes = size_t{16} << 20;

  explicit SetCache(uint64_t sets = kSets, size_t setBytes = kSetBytes)
      : m_keys(std::make_shared<Keys>(sets, kKeyBytes)),
        m_sets(std::make_shared<Sets>(sets, setBytes)),
        m_cells(std::make_shared<Cells>(kPlaceCells, kPlaceCellsBytes)),
        m_empty(std::make_shared<kvist::FingerprintTable>(kLogEmptyKeys)) {}

  // One tile's part: its keys apart from every other tile's, its sets
  // dropped when it goes.
  class Share {
   public:
    explicit Share(const SetCache& cache)
        : m_keys(cache.m_keys),
          m_sets(cache.m_sets),
          m_cells(cache.m_cells),
          m_empty(cache.m_empty) {}

    std::optional<KeptSet> Find(const SearchSet::Key& key) const;
    // Keeps the loaded set under the key, or the kept set of the same
    // content, which it returns.
    KeptSet Put(const SearchSet::Key& key, KeptSet set) const;
    bool KnownEmpty(const SearchSet::Key& key) const { return m_empty->Contains(Fingerprint(key)); }
    void AddEmpty(const SearchSet::Key& key) const { m_empty->Add(Fingerprint(key)); }
    // The cells kept for the ids this place set found, null for none.
    std::shared_ptr<const addr::PlaceCells> FindCells(const FinalSet& places) const;
    void PutCells(const FinalSet& places, std::shared_ptr<const addr::PlaceCells> cells,
                  size_t bytes) const;
    // The bytes the sets, keys and place cells of all tiles hold.
    size_t SetBytes() const { return m_sets.Weight() + m_keys.Weight() + m_cells.Weight(); }

   private:
    uint64_t Fingerprint(const SearchSet::Key& key) const;

    Keys::Share m_keys;
    Sets::Share m_sets;
    Cells::Share m_cells;
    std::shared_ptr<kvist::FingerprintTable> m_empty;
  };

 private:
  std::shared_ptr<Keys> m_keys;
  std::shared_ptr<Sets> m_sets;
  std::shared_ptr<Cells> m_cells;
  std::shared_ptr<kvist::FingerprintTable> m_empty;
};

}  // namespace search
