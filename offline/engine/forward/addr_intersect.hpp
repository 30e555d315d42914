// Intersection of two sets of an address tile: the same address point in
// both, a place inside another place, an address point inside a place, or two
// house-number tokens read as one house number.
#pragma once

#include <memory>

#include "offline/engine/context/search_context_addr.hpp"
#include "offline/engine/forward/addr_sets.hpp"
#include "offline/engine/forward/search_set.hpp"

namespace search::addr {

bool AreHouses(const SetPtr& a, const SetPtr& b);
// The house number that the tokens of a and b make read as one, not loaded.
std::shared_ptr<HouseSet> JoinedHouses(const SetPtr& a, const SetPtr& b,
                                       const SearchContextAddr& context);

// A new, loaded set; a is the running result, b the next set of the sample.
// Sets of kinds other than the address sets give an empty pointer.
SetPtr Intersect(const SetPtr& a, const SetPtr& b, const SearchContextAddr& context);

}  // namespace search::addr
