// The user records that a forward-search request names: records whose name or
// index tokens hold the query's words and, for a category search, records
// filed under the categories, filtered by the request's options.
#pragma once

#include <string>
#include <vector>

#include "lumora/core/results/results_set.hpp"
#include "lumora/core/user_records/user_records_layers_matcher.hpp"
#include "lumora/model/options.hpp"

namespace lumora::search {

// Searches every layer of `matcher`, highest priority first. The query is
// already normalized; its last word may begin a stored word unless a space
// ends the query. Finds one record per id, nearest first when the request has
// a proximity, else by id. Never fails; no limit applies. The records are
// those of the layers: valid until the layers next change.
std::vector<UserRecordMatch> findUserRecords(const UserRecordsLayersMatcher& matcher,
                                             const std::vector<std::string>& categories,
                                             const std::string& normalizedQuery,
                                             const RequestOptions& request);

// The records `findUserRecords` finds, as user-record results.
ResultsSet searchUserRecords(const UserRecordsLayersMatcher& matcher,
                             const std::vector<std::string>& categories,
                             const std::string& normalizedQuery, const RequestOptions& request);

}  // namespace lumora::search
