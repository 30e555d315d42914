// The parsed results of one answer and the list operations that the
// user-record search, the category-search merge and batch retrieve need.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/core/results/final_result.hpp"
#include "lumora/model/geometry.hpp"

namespace lumora::search {

// What a parser fills: the kept results in answer order and "response_uuid".
struct ParsedResults {
  std::vector<FinalResult> results;
  std::string responseUUID;
};

struct ResultsSet {
  std::vector<FinalResult> results;
  std::string responseUUID;

  // Orders the results by id and keeps one result per id.
  void uniqueByID();
  // Keeps this set's results whose id the other set also holds; both sets
  // must be ordered by id and free of repeated ids (see uniqueByID).
  void intersect(const ResultsSet& other);
  // Results without a centre first, then the nearest first.
  void sortByDistance(const Point& origin);

  template <typename Predicate>
  void removeIf(Predicate predicate) {
    std::erase_if(results, predicate);
  }

  // Internal id to position; a repeated internal id maps to its last position.
  std::unordered_map<std::string, uint32_t> getInternalIDs() const;
};

}  // namespace lumora::search
