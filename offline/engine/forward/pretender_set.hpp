// A set that loads like another kind but reports its candidates as a
// different result kind (street matches reported as address points).
#pragma once

#include <memory>

#include "lumora/offline/engine/forward/search_set.hpp"

namespace search {

// A set that loads like T but reports its candidates as another result kind.
template <class T>
class PretenderSet : public T {
 public:
  PretenderSet(size_t tokenIndex, const typename T::ContextType& context, Type resultType)
      : T(tokenIndex, context), resultType(resultType) {}

  Type GetResultType() const override { return resultType; }
  SearchSet::Key GetCacheKey() const override {
    SearchSet::Key key = T::GetCacheKey();
    key.resultType = static_cast<uint8_t>(resultType);
    key.pretender = true;
    return key;
  }
  std::shared_ptr<FinalSet> MakeFor(size_t token) const override {
    return std::make_shared<PretenderSet>(token, this->Ctx(), resultType);
  }

  Type resultType;
};

}  // namespace search
