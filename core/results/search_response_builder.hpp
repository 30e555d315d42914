// Turns the outcome of one service request into the response its caller
// receives: parsed results become core results, server results that stand for
// a user record join the user-record results, and those come first.
#pragma once

#include <string>
#include <vector>

#include "core/results/results_set.hpp"
#include "core/results/user_record_match.hpp"
#include "model/error.hpp"
#include "model/options.hpp"
#include "model/search_response.hpp"

namespace lumora::search {

// Built once: construct, optionally patch and match, then `build`.
class SearchResponseBuilder {
 public:
  // Converts at once; an error answer drops the user-record results.
  SearchResponseBuilder(RequestOptions request, Expected<ResultsSet> parsed,
                        ResultsSet userRecords);

  // Joins the house number to the names of address results (Geocoding
  // forward search).
  void patchGeocodingV5Results();
  // Moves every server result that `match` recognises into the user-record
  // results, orders those by layer priority, highest first, and drops
  // near-duplicates.
  void matchWithUserRecords(const UserRecordFinder& match);
  // User-record results, then server results; or the answer's error.
  SearchResponse build();

 private:
  Expected<std::vector<SearchResult>> results_{std::vector<SearchResult>{}};
  std::vector<SearchResult> userResults_;
  std::string responseUUID_;
  RequestOptions request_;
};

}  // namespace lumora::search
