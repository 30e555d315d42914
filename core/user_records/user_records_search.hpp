// The user records that a forward-search request names: records whose name or
// index tokens hold the query's words and, for a category search, records
// filed under the categories, filtered by the request's options.
#pragma once

#include <string>
#include <vector>

#include "core/results/results_set.hpp"
#include "core/user_records/user_records_layers_matcher.hpp"
#include "model/options.hpp"

namespace lumora::search {

// Searches every layer of `matcher`, highest priority first. The query is
// already normalized; its last word may begin a stored word unless a space
// ends the query. Results are user-record results, one per id, nearest first
// when the request has a proximity, else by id. Never fails; no limit applies.
ResultsSet searchUserRecords(const UserRecordsLayersMatcher& matcher,
                             const std::vector<std::string>& categories,
                             const std::string& normalizedQuery, const RequestOptions& request);

}  // namespace lumora::search
