#include "offline/engine/forward/addr_sets.hpp"

#include <utility>

namespace search::addr {

StreetSet::StreetSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context), complete(IsToken()) {
  predicate = PredicateT::Street;
  street::StreetToken2Trie(context.GetSettings(), GetToken(), !complete, alternatives);
}

void StreetSet::Load() {
  if (loaded) return;
  for (const auto& alternative : alternatives) {
    idset::VectorWithErrors accumulated;
    for (const std::u32string& word : alternative) {
      idset::VectorWithErrors fresh;
      ind::CorrectionsSearch(addrContext.GetStreetTrie(), word, complete, true, LookupInto{fresh});
      if (accumulated.empty()) {
        accumulated = std::move(fresh);
      } else {
        idset::Normalize(accumulated);
        idset::Normalize(fresh);
        idset::VectorWithErrors joined;
        idset::ForEachIntersectionEx(accumulated, fresh, joined);
        accumulated = std::move(joined);
      }
      if (accumulated.empty()) break;
    }
    if (accumulated.empty()) continue;
    if (ids.empty()) {
      ids = std::move(accumulated);
    } else {
      ids.values.insert(ids.values.end(), accumulated.values.begin(), accumulated.values.end());
      ids.sorted = false;
    }
  }
  idset::Normalize(ids);
  loaded = true;
}

size_t StreetSet::HeldBytes() const {
  size_t bytes = BaseSetT::HeldBytes();
  for (const auto& alternative : alternatives)
    for (const std::u32string& word : alternative)
      bytes += word.capacity() * sizeof(char32_t);
  return bytes;
}

PlaceSet::PlaceSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context) {
  predicate = PredicateT::Place;
}

void PlaceSet::Load() {
  if (loaded) return;
  addrContext.GetParent().Search(GetToken(), IsToken(), LookupInto{ids});
  idset::Normalize(ids);
  loaded = true;
}

PostcodeSet::PostcodeSet(size_t tokenIndex, const SearchContextAddr& context)
    : BaseSetT(tokenIndex, context) {
  predicate = PredicateT::Postcode;
}

void PostcodeSet::Load() {
  if (loaded) return;
  ind::CorrectionsSearch(addrContext.GetPostcodeTrie(), GetToken(), IsToken(), false,
                         LookupInto{ids});
  idset::Normalize(ids);
  loaded = true;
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
  LoadImpl(joined.empty() ? GetToken() : joined);
}

void HouseSet::LoadImpl(const std::u32string& key) {
  if (loaded) return;
  ind::CorrectionsSearch(addrContext.GetHouseNumberTrie(), key, false, false, LookupInto{ids});
  idset::Normalize(ids);
  loaded = true;
}

}  // namespace search::addr
