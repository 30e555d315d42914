// An accepted core answer as engines hold it, and the dispatch that turns
// each of its core results into a public suggestion or nothing.
#pragma once

#include <memory>
#include <vector>

#include "lumora/api/values/core_search_response_protocol.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

class SearchResponse {
 public:
  explicit SearchResponse(std::shared_ptr<const CoreSearchResponseProtocol> coreResponse)
      : coreResponse(std::move(coreResponse)) {}

  // [Query] a query suggestion, [Category] a category suggestion,
  // [UserRecord] a placeholder, Unknown anywhere nothing; with a center a
  // server result (also appended to `results`), else a result suggestion.
  static std::shared_ptr<SearchSuggestion> makeSuggestion(
      const std::shared_ptr<const CoreSearchResultProtocol>& coreResult,
      const SearchResponse& response, std::vector<std::shared_ptr<SearchResult>>& results);

  std::shared_ptr<const CoreSearchResponseProtocol> coreResponse;
};

}  // namespace LumoraSearch
