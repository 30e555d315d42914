#include "lumora/offline/engine/forward/set_cache.hpp"

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <typeinfo>

namespace search {

namespace {

// The finalizer of splitmix64: every input bit moves about half the output bits.
uint64_t Mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

uint64_t KeyHash(const SearchSet::Key& key) {
  const uint64_t kind = uint64_t{key.predicate} | uint64_t{key.complete} << 8 |
                        uint64_t{key.resultType} << 16 | uint64_t{key.pretender} << 24 |
                        uint64_t{key.joined} << 32;
  return Mix(std::hash<std::u32string>{}(key.token) ^ Mix(kind));
}

// Four independent lanes, so that hashing a set of megabytes costs a small
// part of loading it; a match is compared in full before it is shared.
uint64_t ValuesHash(std::span<const idset::IdValue> values) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  uint64_t lanes[4] = {1, 2, 3, 4};
  size_t i = 0;
  for (; i + 8 <= values.size(); i += 8) {
    for (size_t lane = 0; lane < 4; ++lane) {
      uint64_t word;
      std::memcpy(&word, values.data() + i + 2 * lane, sizeof(word));
      lanes[lane] = (lanes[lane] ^ word) * kMultiplier;
    }
  }
  uint64_t h = Mix(values.size());
  for (; i < values.size(); ++i)
    h = Mix(h ^ values[i]);
  for (const uint64_t lane : lanes)
    h = Mix(h ^ lane);
  return h;
}

// Which content the set holds. House numbers are ordered by the position of
// their token in the query, which a set shared by two keys would lose, so
// theirs is their key's own.
uint64_t Content(const SearchSet::Key& key, const FinalSet& set) {
  if (set.predicate == PredicateT::House || !set.Places().empty()) return KeyHash(key);
  SearchSet::Key kind = key;
  kind.token.clear();
  kind.complete = false;
  return Mix(KeyHash(kind) ^ ValuesHash(set.Ids().values));
}

bool SameContent(const FinalSet& a, const FinalSet& b) {
  return typeid(a) == typeid(b) && a.Ids().values == b.Ids().values;
}

}  // namespace

std::optional<SetCache::KeptSet> SetCache::Share::Find(const SearchSet::Key& key) const {
  const auto found = m_keys.Find(key);
  if (!found) return std::nullopt;
  // The content's entry may since hold another set of the same hash.
  auto kept = m_sets.Find(found->content);
  if (!kept || *kept != found->set.lock()) return std::nullopt;
  return kept;
}

SetCache::KeptSet SetCache::Share::Put(const SearchSet::Key& key, KeptSet set) const {
  const uint64_t content = Content(key, *set);
  if (auto kept = m_sets.Find(content); kept && *kept && SameContent(**kept, *set)) {
    set = std::move(*kept);
  } else {
    m_sets.Put(content, set, sizeof(*set) + set->HeldBytes());
  }
  // The cache holds each key twice: in its map and in its recency list.
  m_keys.Put(key, {content, set},
             2 * (sizeof(key) + key.token.capacity() * sizeof(char32_t)) + sizeof(Found));
  return set;
}

std::shared_ptr<const addr::PlaceCells> SetCache::Share::FindCells(const FinalSet& places) const {
  const auto& found = places.SharedFound();
  if (!found) return nullptr;
  // Ids at the address of dropped ones are not them.
  const auto kept = m_cells.Find(found.get());
  return kept && kept->found.lock() == found ? kept->cells : nullptr;
}

void SetCache::Share::PutCells(const FinalSet& places,
                               std::shared_ptr<const addr::PlaceCells> cells, size_t bytes) const {
  const auto& found = places.SharedFound();
  if (found) m_cells.Put(found.get(), {found, std::move(cells)}, bytes);
}

uint64_t SetCache::Share::Fingerprint(const SearchSet::Key& key) const {
  return Mix(KeyHash(key) ^ m_keys.User());
}

}  // namespace search
