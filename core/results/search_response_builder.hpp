// Turns the outcome of one service request into the response its caller
// receives: parsed results become core results, server results that stand for
// a user record join the user-record results, and those come first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/core/results/prepared_user_records.hpp"
#include "lumora/core/results/results_set.hpp"
#include "lumora/core/results/user_record_match.hpp"
#include "lumora/core/results/user_result_entry.hpp"
#include "lumora/model/error.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/search_response.hpp"

namespace lumora::search {

// Built once: construct, optionally patch and match, then `build`.
class SearchResponseBuilder {
 public:
  // Converts at once; an error answer drops the user-record results.
  SearchResponseBuilder(RequestOptions request, Expected<ResultsSet> parsed,
                        ResultsSet userRecords = {});
  // Adds found records to the user-record results; they become results only
  // once they are known to reach the response, and must stay valid until
  // `build`. Dropped with an error answer.
  void addUserRecords(std::vector<UserRecordMatch> found);
  // The same, with results made ahead (`prepareUserRecords`): when no server
  // result stands for a record and `build` gets the same limit, they are the
  // response's first results as they lie.
  void addUserRecords(PreparedUserRecords prepared);
  // Makes, before the answer comes, the results that the found records give
  // in a response to `request` cut to `limit`. Needs no server result.
  static PreparedUserRecords prepareUserRecords(const RequestOptions& request,
                                                std::vector<UserRecordMatch> found,
                                                std::optional<uint32_t> limit);
  // Joins the house number to the names of address results (Geocoding
  // forward search).
  void patchGeocodingV5Results();
  // Moves every server result that `match` recognises into the user-record
  // results, orders those by layer priority, highest first, and drops
  // near-duplicates.
  void matchWithUserRecords(const UserRecordFinder& match);
  // User-record results, then server results, at most `limit` of them; or
  // the answer's error.
  SearchResponse build(std::optional<uint32_t> limit = std::nullopt);

 private:
  // Whether the one prepared list holds, as made, every user-record result.
  bool onlyPrepared() const;

  Expected<std::vector<SearchResult>> results_{std::vector<SearchResult>{}};
  std::vector<UserResultEntry> userResults_;
  // What found entries point into: each list added, kept whole.
  std::vector<PreparedUserRecords> foundRecords_;
  // No server result stood for a record: `userResults_` is not yet ordered,
  // and the prepared results may be the response's as they lie.
  bool matchedNone_ = false;
  std::string responseUUID_;
  RequestOptions request_;
};

}  // namespace lumora::search
