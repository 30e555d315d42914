// The forward search strategy of a boundary tile: one place set per token,
// two sets meeting in the same place or in a place inside another, and
// distances measured from the viewport centre to place centres.
#pragma once

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/forward/search.hpp"

namespace search {

class SearchPlaces : public Search {
 public:
  explicit SearchPlaces(AdmBoundariesContext& context, const SetCache& sets = SetCache());

  std::vector<SetPtr> ProcessToken(uint64_t tokenIndex) override;
  uint8_t GetIntersectPriority(PredicateT) const override { return 0; }
  uint8_t GetRankPriority(PredicateT) const override { return 0; }
  uint64_t GetIntersectionComplexity(PredicateT, uint64_t sizeA, PredicateT,
                                     uint64_t sizeB) const override {
    return sizeA + sizeB;
  }
  void Init() override {}
  SetPtr IntersectImpl(const SetPtr& a, const SetPtr& b) const override;
  void FilterImpl(SetPtr&) override {}
  SetPtr AddressByStreet(uint64_t tokenIndex) override;

 private:
  AdmBoundariesContext& m_places;
};

}  // namespace search
