// Turns the outcome of one service request into the response its caller
// receives: parsed results become core results, server results that stand for
// a user record join the user-record results, and those come first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/results/prepared_user_records.hpp"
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
  // A user-record result on its way to the response: a found record (with
  // its result when one was made ahead), or a result already made (given in
  // full, or a server result standing for one), held aside so that entries
  // stay small to sort and move.
  struct UserEntry {
    const UserRecordMatch* found = nullptr;
    SearchResult* prepared = nullptr;
    std::unique_ptr<SearchResult> result;

    const std::string& id() const { return result ? result->id : found->record->id; }
    int32_t priority() const { return result ? result->userRecordPriority : found->priority; }
    const std::optional<Point>& center() const {
      return result ? result->center : found->record->center;
    }
    // The name in the first language, which user records are compared by.
    const std::string& name() const;
    // Closer than a millionth of a degree on both axes, under the same name.
    bool samePlace(const UserEntry& other) const;
  };

  // Orders by layer priority, highest first, and keeps the first of results
  // that are at the same place.
  static void orderUserResults(std::vector<UserEntry>& entries);
  static void dropNearDuplicates(std::vector<UserEntry>& entries);
  // Whether the one prepared list holds, as made, every user-record result.
  bool onlyPrepared() const;

  Expected<std::vector<SearchResult>> results_{std::vector<SearchResult>{}};
  std::vector<UserEntry> userResults_;
  // What found entries point to: each list added, kept whole.
  std::vector<PreparedUserRecords> foundRecords_;
  // No server result stood for a record: `userResults_` is not yet ordered,
  // and the prepared results may be the response's as they lie.
  bool matchedNone_ = false;
  std::string responseUUID_;
  RequestOptions request_;
};

}  // namespace lumora::search
