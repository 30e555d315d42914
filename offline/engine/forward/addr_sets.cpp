/*
 * Loads the id lists of an address tile's query token, one class per kind. Each Load returns at
 * once when already loaded, looks the token up with corrections, normalizes the ids and hands them
 * to Keep. Streets, postcodes and house numbers use the tile's own tries, while places go through
 * the parent context's search.
 */
#include "lumora/offline/engine/forward/addr_sets.hpp"

#include <utility>

namespace search::addr {

StreetSet::StreetSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context) {
  predicate = PredicateT::Street;
}

void StreetSet::Load() {
  if (loaded) return;
  const bool complete = IsToken();
  street::SynonymMatrix alternatives;
  street::StreetToken2Trie(addrContext.GetSettings(), GetToken(), !complete, alternatives);
  idset::VectorWithErrors found;
  // Each alternative is a sequence of words: the id lists of its words are intersected, and the
  // results of all alternatives are then united.
  for (const auto& alternative : alternatives) {
    idset::VectorWithErrors accumulated;
    for (const std::u32string& word : alternative) {
      idset::VectorWithErrors fresh;
      ind::CorrectionsSearch(addrContext.GetStreetTrie(), word, complete, true, LookupInto{fresh});
      if (accumulated.empty()) {
        accumulated = std::move(fresh);
      } else {
        // LookupInto leaves its lists unsorted, so both sides are normalized before they are
        // intersected.
        idset::Normalize(accumulated);
        idset::Normalize(fresh);
        idset::VectorWithErrors joined;
        idset::ForEachIntersectionEx(accumulated, fresh, joined);
        accumulated = std::move(joined);
      }
      // Once the words of an alternative share no id, its remaining words cannot add any.
      if (accumulated.empty()) break;
    }
    if (accumulated.empty()) continue;
    if (found.empty()) {
      found = std::move(accumulated);
    } else {
      // Later alternatives are appended unsorted, and the Normalize below sorts the union.
      found.values.insert(found.values.end(), accumulated.values.begin(), accumulated.values.end());
      found.sorted = false;
    }
  }
  idset::Normalize(found);
  Keep(std::move(found));
}

PlaceSet::PlaceSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context) {
  predicate = PredicateT::Place;
}

void PlaceSet::Load() {
  if (loaded) return;
  idset::VectorWithErrors found;
  addrContext.GetParent().Search(GetToken(), IsToken(), LookupInto{found});
  idset::Normalize(found);
  Keep(std::move(found));
}

PostcodeSet::PostcodeSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context) {
  predicate = PredicateT::Postcode;
}

void PostcodeSet::Load() {
  if (loaded) return;
  idset::VectorWithErrors found;
  ind::CorrectionsSearch(addrContext.GetPostcodeTrie(), GetToken(), IsToken(), false,
                         LookupInto{found});
  idset::Normalize(found);
  Keep(std::move(found));
}

HouseSet::HouseSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context) {
  predicate = PredicateT::House;
}

HouseSet::HouseSet(size_t tokenIndex, const SearchContextAddr& context, std::u32string text)
    : HouseSet(tokenIndex, context) {
  joined = std::move(text);
}

void HouseSet::Load() {
  // A set built from two joined tokens looks up their joined text instead of its own token.
  LoadImpl(joined.empty() ? GetToken() : joined);
}

void HouseSet::LoadImpl(const std::u32string& key) {
  if (loaded) return;
  idset::VectorWithErrors found;
  // House numbers are always looked up as unfinished, which matches the cache key that marks house
  // sets incomplete.
  ind::CorrectionsSearch(addrContext.GetHouseNumberTrie(), key, false, false, LookupInto{found});
  idset::Normalize(found);
  Keep(std::move(found));
}

}  // namespace search::addr
