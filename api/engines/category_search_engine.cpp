/*
 * Runs a category search on the core engine with an empty query and the category as the only
 * category filter. It turns the answer into suggestions and resolves them through the inherited
 * resolve, so the caller receives full results on its own queue. Calls from other threads are
 * moved to the main queue first.
 */
#include "lumora/api/engines/category_search_engine.hpp"

namespace LumoraSearch {

using lumora::common::makeUnexpected;

lumora::common::Expected<std::shared_ptr<CategorySearchEngine>, AccessTokenNotFound>
CategorySearchEngine::create(EngineSetup setup) {
  auto token = resolveAccessToken(setup);
  if (!token) return makeUnexpected(token.error());
  return std::shared_ptr<CategorySearchEngine>(new CategorySearchEngine(*token, std::move(setup)));
}

void CategorySearchEngine::search(std::string categoryName, std::optional<SearchOptions> options,
                                  std::shared_ptr<lumora::host::DispatchQueue> completionQueue,
                                  Completion completion) {
  if (movedToMainQueue(&CategorySearchEngine::search,
                       "search(categoryName:options:completionQueue:completion:)",
                       std::move(categoryName), std::move(options), std::move(completionQueue),
                       std::move(completion)))
    return;
  reportActivity("search-engine-category-search");
  // The callback holds the engine weakly. If the engine is gone when the answer arrives, the
  // caller still gets ResponseProcessingFailed on completionQueue rather than no answer.
  engine_->search(
      "", {std::move(categoryName)}, coreOptions(options),
      [weak = weak_from_this(), completionQueue = std::move(completionQueue),
       completion = std::move(completion)](auto response) {
        const auto self = weak.lock();
        if (!self) {
          completionQueue->async([completion] {
            completion(makeUnexpected(SearchError(SearchError::ResponseProcessingFailed{})));
          });
          return;
        }
        self->processResponse(response, completionQueue, completion);
      });
}

void CategorySearchEngine::processResponse(
    const std::shared_ptr<const CoreSearchResponseProtocol>& response,
    std::shared_ptr<lumora::host::DispatchQueue> completionQueue, Completion completion) {
  // A null response counts as ResponseProcessingFailed; a core error reaches the caller unchanged.
  const auto coreResults =
      response ? response->results()
               : lumora::common::Expected<CoreResults, SearchError>(
                     makeUnexpected(SearchError(SearchError::ResponseProcessingFailed{})));
  if (!coreResults) {
    completionQueue->async(
        [completion, error = coreResults.error()] { completion(makeUnexpected(error)); });
    return;
  }
  std::vector<std::shared_ptr<SearchResult>> fullResults;
  std::vector<std::shared_ptr<SearchResultSuggestion>> kept;
  // Only suggestions that are SearchResultSuggestion go on to resolve; the rest are dropped.
  for (auto& suggestion : makeSuggestions(*coreResults, SearchResponse(response), fullResults)) {
    if (auto result = std::dynamic_pointer_cast<SearchResultSuggestion>(suggestion))
      kept.push_back(std::move(result));
  }
  // resolve has no failure path, so when nothing could be resolved the answer is an empty list,
  // not an error.
  resolve(kept, std::move(completionQueue),
          [completion](std::vector<std::shared_ptr<SearchResult>> results) {
            completion(std::move(results));
          });
}

}  // namespace LumoraSearch
