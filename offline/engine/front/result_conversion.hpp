// Turns the ranked items of an offline query into core results: identifier,
// kind, name, address fields by the parents' kind bits, entrance and the
// distance from the request's origin.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumora/model/geometry.hpp"
#include "lumora/model/search_result.hpp"
#include "lumora/offline/engine/front/result_item.hpp"

namespace lumora::search {

// Appends at most `limit` results, in item order; the items' texts are moved.
void appendConvertedResults(std::vector<api::ResultItem>&& items,
                            const std::optional<Point>& origin, uint64_t limit,
                            std::vector<SearchResult>& results);

}  // namespace lumora::search
