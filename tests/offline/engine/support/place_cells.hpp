// A place set's cells built afresh for each call, as a search that keeps
// none would have them.
#pragma once

#include <memory>

#include "lumora/offline/engine/forward/place_cells.hpp"

namespace enginetest {

inline search::addr::PlaceCellsOf BuildPlaceCells(const search::SearchContextAddr& context) {
  return [&context](const search::SetPtr& places) {
    return std::make_shared<const search::addr::PlaceCells>(
        dynamic_cast<const search::FinalSet&>(*places), context);
  };
}

}  // namespace enginetest
