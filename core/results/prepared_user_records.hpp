// The user-record part of a forward-search answer, made while the request is
// on its way: the records found and, in the order the answer gives them when
// no server result stands for a record, their full results up to the limit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumora/core/results/user_record_match.hpp"
#include "lumora/model/geometry.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search {

struct PreparedUserRecords {
  static constexpr uint32_t kNotMade = UINT32_MAX;

  std::vector<UserRecordMatch> found;
  // With room for the server's results after them.
  std::vector<SearchResult> results;
  // For each found record, the position of its result in `results`, or
  // `kNotMade`.
  std::vector<uint32_t> resultOf;
  // What the results were made for.
  std::optional<uint32_t> limit;
  std::optional<Point> origin;
};

}  // namespace lumora::search
