// Places of one set that lie, at any depth, under a place of another set.
#pragma once

#include "offline/engine/context/adm_boundaries_context.hpp"
#include "offline/engine/context/id_set.hpp"

namespace search {

// Appends, for every ancestor of a place of `children` that `ancestors` holds,
// that child with the two error counts plus one. Parent chains stop at a
// repeated place, so damaged parent maps cannot loop.
void AppendContainedPlaces(const idset::VectorWithErrors& children,
                           const idset::VectorWithErrors& ancestors,
                           const AdmBoundariesContext& places, idset::VectorWithErrors& out);

}  // namespace search
