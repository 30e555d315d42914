/*
 * Merges a result's poi, street and place lists into one sequence: each Next call compares the
 * three list heads and takes the best, advancing only that list's cursor.
 */
#include "lumora/offline/engine/forward/result_iterator.hpp"

namespace search {

namespace {

// Fewer errors, or equal errors and a score higher by at least 1e-6.
bool Beats(const SearchResult::Item& challenger, const SearchResult::Item& holder) {
  if (challenger.errors != holder.errors) return challenger.errors < holder.errors;
  // A gain under 1e-6 keeps the holder, so near-ties go to the kind considered first: poi, then
  // street, then place.
  return challenger.score >= holder.score + 1e-6;
}

}  // namespace

const SearchResult::Item& SearchResult::Iterator::Next() {
  const Item* best = nullptr;
  Type kind = Type::Poi;
  auto consider = [&](const auto& items, uint64_t next, Type type) {
    // An exhausted list offers no candidate.
    if (next >= items.size()) return;
    if (best == nullptr || Beats(items[next], *best)) {
      best = &items[next];
      kind = type;
    }
  };
  consider(m_result.pois, m_next[0], Type::Poi);
  consider(m_result.streets, m_next[1], Type::Street);
  consider(m_result.places, m_next[2], Type::Place);
  m_type = kind;
  ++m_next[static_cast<size_t>(kind)];
  return *best;
}

}  // namespace search
