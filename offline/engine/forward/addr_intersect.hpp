// Intersection of two sets of an address tile: the same address point in
// both, a place inside another place, an address point inside a place, or two
// house-number tokens read as one house number.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "lumora/offline/engine/context/search_context_addr.hpp"
#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/cell_records.hpp"
#include "lumora/offline/engine/forward/place_cells.hpp"
#include "lumora/offline/engine/forward/search_set.hpp"

namespace search::addr {

bool AreHouses(const SetPtr& a, const SetPtr& b);
// The house number that the tokens of a and b make read as one, not loaded.
std::shared_ptr<HouseSet> JoinedHouses(const SetPtr& a, const SetPtr& b,
                                       const SearchContextAddr& context);

// What the sets, met in turn, hold cell by cell, where they are streets,
// postcodes and at most one house number, none of them met with places yet,
// joined by id and, `withPlaces`, perhaps then met with a place set; null
// for others.
std::unique_ptr<CellRecords> RecordsByCell(std::span<const SetPtr> sets, bool withPlaces,
                                           const SearchContextAddr& context,
                                           const PlaceCellsOf& cellsOf);
// The sets intersected in turn, for sets that join by id and then meet a
// place set, joined only in the cells of the places' boxes; null when
// joining the whole lists first costs less.
SetPtr JoinInPlaces(std::span<const SetPtr> sets, const SearchContextAddr& context,
                    const PlaceCellsOf& cellsOf);
// Joining in the places' cells stands in when it costs at most this share
// of joining the whole lists.
inline constexpr uint64_t kCellJoinShare = 4;

// A new, loaded set; a is the running result, b the next set of the sample.
// Sets of kinds other than the address sets give an empty pointer.
SetPtr Intersect(const SetPtr& a, const SetPtr& b, const SearchContextAddr& context,
                 const PlaceCellsOf& cellsOf);

}  // namespace search::addr
