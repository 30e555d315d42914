/*
 * Turns one core result of an accepted answer into a public suggestion. The kind is chosen from
 * the result's type list and from whether it has a center. Results built from a center are also
 * collected into the caller's list.
 */
#include "lumora/api/values/search_response.hpp"

#include <algorithm>

#include "lumora/api/values/core_backed_suggestion.hpp"

namespace LumoraSearch {

std::shared_ptr<SearchSuggestion> SearchResponse::makeSuggestion(
    const std::shared_ptr<const CoreSearchResultProtocol>& coreResult,
    const SearchResponse& response, std::vector<std::shared_ptr<SearchResult>>& results) {
  using lumora::search::ResultType;
  // Each value made here keeps the whole core answer together with its own core result.
  CoreSearchResultResponse original{response.coreResponse, coreResult};
  const auto& types = coreResult->types();
  if (types == std::vector{ResultType::Query}) return SearchQuerySuggestionImpl::make(original);
  if (types == std::vector{ResultType::Category}) {
    return SearchCategorySuggestionImpl::make(original);
  }
  if (types == std::vector{ResultType::UserRecord}) {
    return ExternalRecordPlaceholder::make(original);
  }
  // Checked after the single-type cases, so any list holding Unknown, such as [Poi, Unknown] or
  // [Unknown], yields nothing.
  if (std::find(types.begin(), types.end(), ResultType::Unknown) != types.end()) return nullptr;
  if (coreResult->center()) {
    auto result = ServerSearchResult::make(original);
    // A null result from make is still returned but never appended, so `results` holds only built
    // results.
    if (result) results.push_back(result);
    return result;
  }
  return SearchResultSuggestionImpl::make(original);
}

}  // namespace LumoraSearch
