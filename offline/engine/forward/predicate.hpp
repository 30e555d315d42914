// Kind tags of search sets, and the interface through which the samples
// generator asks a strategy for the sets of a token and their costs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace search {

enum class PredicateT : uint8_t { Place = 1, Postcode = 2, Street = 3, House = 6, Other = 7 };

class SearchSet;
using SetPtr = std::shared_ptr<SearchSet>;

class PredicateGen {
 public:
  virtual ~PredicateGen() = default;
  virtual std::vector<SetPtr> ProcessToken(uint64_t tokenIndex) = 0;
  virtual uint8_t GetIntersectPriority(PredicateT p) const = 0;
  virtual uint8_t GetRankPriority(PredicateT p) const = 0;
  virtual uint64_t GetIntersectionComplexity(PredicateT a, uint64_t sizeA, PredicateT b,
                                             uint64_t sizeB) const = 0;
  // Whether a terminate request stands; polled by long loops.
  virtual bool IsStopped() const = 0;
};

}  // namespace search
