// How a session reads the service's answers: which parser serves which API
// family and kind of request.
#pragma once

#include <string>

#include "lumora/core/results/results_set.hpp"
#include "lumora/model/enums.hpp"
#include "lumora/model/error.hpp"

namespace lumora::search {

// Reads an answer with the parser of `Kind`; an error passes through and an
// unreadable answer gives "Invalid json response".
template <typename Kind>
Expected<ResultsSet> makeResults(Expected<std::string> answer) {
  if (!answer) return makeError(std::move(answer.error()));
  ParsedResults parsed;
  if (!Kind::parse(*answer, parsed)) return makeError(InternalError{"Invalid json response"});
  return ResultsSet{std::move(parsed.results), std::move(parsed.responseUUID)};
}

// Forward searches and searches narrowed to a category.
Expected<ResultsSet> parseSuggestAnswer(ApiType family, Expected<std::string> answer);
// Category requests.
Expected<ResultsSet> parseRetrieveAnswer(ApiType family, Expected<std::string> answer);
// Reverse geocoding.
Expected<ResultsSet> parseReverseAnswer(ApiType family, Expected<std::string> answer);
// The follow-up request of a suggestion; `suggestion` when its endpoint asks
// for more suggestions.
Expected<ResultsSet> parseActionAnswer(ApiType family, bool suggestion,
                                       Expected<std::string> answer);

}  // namespace lumora::search
