#include "offline/engine/forward/search_set.hpp"

#include <stdexcept>

namespace search {

const std::u32string& SearchSet::GetToken() const {
  static const std::u32string kNone;
  const auto& tokens = context.GetTokenizer().Tokens();
  return tokenIndex < tokens.size() ? tokens[tokenIndex] : kNone;
}

bool SearchSet::IsToken() const {
  const auto& t = context.GetTokenizer();
  return tokenIndex + 1 != t.Tokens().size() || t.Prefix().empty();
}

void AssignFromCache(SetPtr& destination, SetPtr& source) {
  const size_t index = destination->tokenIndex;
  destination = std::move(source);
  destination->tokenIndex = index;
}

std::shared_ptr<FinalSet> WithPlacesSet::MakeCopyEx(std::vector<CombinedValue>& combined) const {
  idset::VectorWithErrors ids;
  idset::VectorWithErrors places;
  for (const CombinedValue& v : combined) {
    ids.values.push_back(v.id);
    places.values.push_back(v.place);
  }
  ids.sorted = places.sorted = combined.empty();
  auto copy = MakeCopy(ids);
  auto* withPlaces = dynamic_cast<WithPlacesSet*>(copy.get());
  if (withPlaces == nullptr) throw std::logic_error("a copy of a set with places has none");
  withPlaces->places = std::move(places);
  return copy;
}

}  // namespace search
