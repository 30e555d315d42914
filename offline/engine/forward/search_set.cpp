/*
 * Supplies the token lookup that every search set uses and the storage of a final set's found ids.
 * Copies and shared sets hold one immutable Found record by shared pointer, and Keep accepts only
 * sorted ids.
 */
#include "lumora/offline/engine/forward/search_set.hpp"

#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace search {

const std::u32string& SearchSet::GetToken() const {
  static const std::u32string kNone;
  const auto& tokens = context.GetTokenizer().Tokens();
  // An index past the tokenizer's tokens yields a static empty token rather than failing.
  return tokenIndex < tokens.size() ? tokens[tokenIndex] : kNone;
}

bool SearchSet::IsToken() const {
  const auto& t = context.GetTokenizer();
  return tokenIndex + 1 != t.Tokens().size() || t.Prefix().empty();
}

const FinalSet::Found FinalSet::kNothing;

std::shared_ptr<FinalSet> FinalSet::MakeCopy(idset::VectorWithErrors& values,
                                             idset::VectorWithErrors places) const {
  auto copy = MakeFor(tokenIndex);
  // The values come in id order, from a join or a filter of sorted sets.
  values.sorted = true;
  // std::exchange leaves the caller's values empty after the copy takes them.
  copy->Keep(std::exchange(values, {}), std::move(places));
  return copy;
}

void FinalSet::ShareFound(const FinalSet& kept) {
  // Only a set of the same dynamic type may share the pointer, so both sets then read one Found
  // record.
  if (typeid(*this) != typeid(kept)) throw std::logic_error("a set shares another kind's ids");
  m_found = kept.m_found;
  loaded = true;
}

void FinalSet::Keep(idset::VectorWithErrors ids, idset::VectorWithErrors places) {
  if (!ids.sorted) throw std::logic_error("a set keeps unsorted ids");
  m_found = std::make_shared<const Found>(Found{std::move(ids), std::move(places)});
  loaded = true;
}

std::shared_ptr<FinalSet> WithPlacesSet::MakeCopyEx(std::vector<CombinedValue>& combined) const {
  idset::VectorWithErrors ids;
  idset::VectorWithErrors places;
  for (const CombinedValue& v : combined) {
    ids.values.push_back(v.id);
    places.values.push_back(v.place);
  }
  // The places keep the sorted flag only when empty; the ids are marked sorted by MakeCopy.
  ids.sorted = places.sorted = combined.empty();
  return MakeCopy(ids, std::move(places));
}

}  // namespace search
