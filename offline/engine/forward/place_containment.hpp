// Places of one set that lie, at any depth, under a place of another set.
#pragma once

#include <cstddef>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/context/id_set.hpp"

namespace search {

// How many ancestors of a place are met. Real hierarchies are a handful deep
// (country, regions, county, town, district, neighbourhood); a damaged or
// hostile tile can chain every place under the one before, and each child
// walks its chain, so the walks of a set cost its places times this.
inline constexpr size_t kMaxPlaceDepth = 16;

// Appends each place of `children` that lies under a place of `ancestors`,
// with its error count plus the fewest of such an ancestor's plus one. A walk
// goes up at most kMaxPlaceDepth places and stops at a repeated one, so
// damaged parent maps can neither loop nor make a keystroke cost places times
// places; each ancestor is looked up in the sorted `ancestors`.
void AppendContainedPlaces(const idset::VectorWithErrors& children,
                           const idset::VectorWithErrors& ancestors,
                           const AdmBoundariesContext& places, idset::VectorWithErrors& out);

}  // namespace search
