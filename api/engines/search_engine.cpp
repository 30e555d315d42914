/*
 * Implements the public search engine's work on the main queue and turns core answers into
 * suggestions and results for the delegate. Searches, query changes and category or query
 * retrievals each take a new number from latestRequest_. processResponse, through acceptResponse,
 * acts only on the answer carrying the latest number: it stores that answer's suggestions and
 * response info, then tells the delegate. Selecting a result suggestion takes the resolver chain
 * instead, in which the engine itself resolves server results by a core retrieval. Offline mode
 * chooses the core's offline calls and takes effect only once the tile store has been installed.
 */
#include "lumora/api/engines/search_engine.hpp"

#include "lumora/api/logging/logger.hpp"
#include "lumora/api/values/core_backed_suggestion.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch {

using lumora::common::makeUnexpected;

namespace {

// "POI", "category", "query", or "address(street, place)".
std::string describe(const SearchSuggestType& type) {
  // Address breaks out of the switch so that its subtypes can be listed after it.
  switch (type.kind()) {
    case SearchSuggestType::Case::POI:
      return "POI";
    case SearchSuggestType::Case::category:
      return "category";
    case SearchSuggestType::Case::query:
      return "query";
    case SearchSuggestType::Case::address:
      break;
  }
  // With no subtypes the result is "address()".
  std::string text = "address(";
  // Kept in a local: a range over a member of the returned temporary would dangle.
  const auto subtypes = type.addressSubtypes().value_or(std::vector<SearchAddressType>{});
  for (const auto& subtype : subtypes) {
    // The separator is skipped only while the text still ends in the opening parenthesis, which
    // means before the first subtype.
    if (text.back() != '(') text += ", ";
    text += rawValue(subtype);
  }
  return text + ")";
}

}  // namespace

lumora::common::Expected<std::shared_ptr<SearchEngine>, AccessTokenNotFound> SearchEngine::create(
    EngineSetup setup) {
  auto token = resolveAccessToken(setup);
  // A missing token is passed back unchanged, and no engine is built.
  if (!token) return makeUnexpected(token.error());
  // The engine must be shared-owned because its callbacks capture weak_from_this and
  // shared_from_this.
  return std::shared_ptr<SearchEngine>(new SearchEngine(*token, std::move(setup)));
}

void SearchEngine::setDelegate(std::weak_ptr<SearchEngineDelegate> delegate) {
  // When the call has been re-posted to the main queue, this invocation stops and the re-posted
  // one does the work.
  if (movedToMainQueue(&SearchEngine::setDelegate, "setDelegate", std::move(delegate))) return;
  delegate_ = std::move(delegate);
}

void SearchEngine::setQuery(std::string query) {
  if (movedToMainQueue(&SearchEngine::setQuery, "setQuery", std::move(query))) return;
  queryValue_ = std::move(query);
  // Unlike search, this reports no activity and does not check for a delegate.
  startSearch(std::nullopt);
}

void SearchEngine::search(std::string query, std::optional<SearchOptions> options) {
  if (movedToMainQueue(&SearchEngine::search, "search(query:options:)", std::move(query),
                       std::move(options)))
    return;
  if (!delegate()) {
    Logger::questra().warning("Search not started: the search engine has no delegate");
    return;
  }
  // The activity name follows the mode in effect when the search starts.
  reportActivity(offlineMode_ == OfflineMode::enabled
                     ? "offline-search-engine-forward-geocoding"
                     : "search-engine-forward-geocoding-suggestions");
  queryValue_ = std::move(query);
  startSearch(options);
}

void SearchEngine::startSearch(const std::optional<SearchOptions>& options) {
  // Each search takes the next number before the core is called, and the callback holds the engine
  // weakly. Example: two quick setQuery calls take 1 and 2; if answer 1 arrives after 2 was sent,
  // acceptResponse drops it.
  auto callback = [weak = weak_from_this(), request = ++latestRequest_](auto response) {
    if (const auto self = weak.lock()) self->processResponse(response, nullptr, request);
  };
  // The mode is read once here, so a later switch does not move a search that is already running.
  if (offlineMode_ == OfflineMode::enabled) {
    engine_->searchOffline(queryValue_, {}, coreOptions(options), std::move(callback));
  } else {
    engine_->search(queryValue_, {}, coreOptions(options), std::move(callback));
  }
}

void SearchEngine::setOfflineMode(OfflineMode mode, std::function<void()> completion) {
  if (movedToMainQueue(&SearchEngine::setOfflineMode, "setOfflineMode", mode,
                       std::move(completion)))
    return;
  // Every switch, disable included, advances the counter, so a disable made while an enable waits
  // on the tile store overrides it. Example: enable takes 1 and disable takes 2, applying at once;
  // when the store reports back, the counter is 2, not 1, so the mode stays disabled.
  const uint64_t switchNumber = ++offlineModeSwitches_;
  if (mode == OfflineMode::disabled) {
    offlineMode_ = OfflineMode::disabled;
    if (completion) completion();
    return;
  }
  // Until the core reports the tile store installed, the mode stays disabled and searches take the
  // online path.
  engine_->setTileStore(
      offlineManager()->tileStore()->commonTileStore(),
      [weak = weak_from_this(), switchNumber, completion = std::move(completion)] {
        // A switch made meanwhile is the application's last word.
        const auto self = weak.lock();
        if (self && self->offlineModeSwitches_ == switchNumber)
          self->offlineMode_ = OfflineMode::enabled;
        // The completion runs whether or not the mode was applied and even if the engine is gone.
        if (completion) completion();
      });
}

std::optional<SearchResponse> SearchEngine::acceptResponse(
    const std::shared_ptr<const CoreSearchResponseProtocol>& response, uint64_t request) {
  // A superseded request is answered too, often with a cancellation; the
  // application asked for something newer and hears only about that. The
  // number alone decides: a retrieval's answer carries the query of the list
  // it was selected from, which need not be the current one.
  if (request != latestRequest_) return std::nullopt;
  if (!response) {
    notifyError(SearchError::ResponseProcessingFailed{});
    return std::nullopt;
  }
  return SearchResponse(response);
}

void SearchEngine::processResponse(
    const std::shared_ptr<const CoreSearchResponseProtocol>& response,
    std::shared_ptr<const SearchSuggestion> suggestion, uint64_t request) {
  const auto accepted = acceptResponse(response, request);
  if (!accepted) return;
  // The response cannot be null here, because acceptResponse returns a value only for a non-null
  // response.
  const auto coreResults = response->results();
  if (!coreResults) {
    notifyError(coreResults.error());
    return;
  }
  std::vector<std::shared_ptr<SearchResult>> results;
  // makeSuggestions also fills results; these reach the delegate only in offline mode.
  auto suggestions = makeSuggestions(*coreResults, *accepted, results);
  // Info and suggestions are stored even with no delegate, so the accessors reflect the latest
  // accepted answer.
  responseInfo_.emplace(response, std::move(suggestion));
  suggestions_ = std::move(suggestions);
  const auto receiver = delegate();
  if (!receiver) return;
  if (offlineMode_ == OfflineMode::enabled) {
    receiver->offlineResultsUpdated(results, suggestions_, *this);
  } else {
    receiver->suggestionsUpdated(suggestions_, *this);
  }
}

void SearchEngine::notifyError(const SearchError& error) {
  if (const auto receiver = delegate()) receiver->searchErrorHappened(error, *this);
}

void SearchEngine::select(const std::shared_ptr<SearchSuggestion>& suggestion) {
  using One = void (SearchEngine::*)(const std::shared_ptr<SearchSuggestion>&);
  if (movedToMainQueue(static_cast<One>(&SearchEngine::select), "select", suggestion)) return;
  reportActivity("search-engine-forward-geocoding-selection");
  // Core-backed suggestions are reported to the core as selected, except categories.
  const auto* provider = dynamic_cast<const CoreResponseProvider*>(suggestion.get());
  const bool isCategory = dynamic_cast<const SearchCategorySuggestion*>(suggestion.get());
  if (provider && !isCategory) {
    engine_->onSelected(provider->originalResponse().coreResponse->request(),
                        provider->originalResponse().coreResult);
  }
  // Category and query suggestions start a retrieval that replaces the suggestion list, and result
  // suggestions resolve to one result; any other kind stops after the selection report.
  if (isCategory || dynamic_cast<const SearchQuerySuggestion*>(suggestion.get())) {
    retrieve(suggestion);
  } else if (auto result = std::dynamic_pointer_cast<SearchResultSuggestion>(suggestion)) {
    resolveResult(result);
  }
}

void SearchEngine::retrieve(const std::shared_ptr<SearchSuggestion>& suggestion) {
  const auto* provider = dynamic_cast<const CoreResponseProvider*>(suggestion.get());
  // A suggestion not backed by a core response is ignored without a delegate call.
  if (!provider) return;
  engine_->retrieve(
      provider->originalResponse().coreResponse->request(), provider->originalResponse().coreResult,
      [weak = weak_from_this(), suggestion, request = ++latestRequest_](auto response) {
        if (const auto self = weak.lock()) self->processResponse(response, suggestion, request);
      });
}

void SearchEngine::resolveResult(const std::shared_ptr<SearchResultSuggestion>& suggestion) {
  const auto resolver = resolverFor(*suggestion);
  if (!resolver) {
    // A missing resolver reaches the delegate as an error through searchErrorHappened.
    notifyResolution(makeUnexpected(SearchError(SearchError::DataResolverNotFound{suggestion})));
    return;
  }
  resolver->resolve(suggestion, [weak = weak_from_this(), suggestion,
                                 resolverIdentifier = resolver->providerIdentifier()](
                                    std::shared_ptr<SearchResult> result) {
    // Both callbacks hold the engine weakly, so a resolution that finishes after the engine is
    // gone is dropped.
    finishResolution(std::move(result), suggestion, resolverIdentifier,
                     [weak](Resolution resolution) {
                       if (const auto self = weak.lock()) self->notifyResolution(resolution);
                     });
  });
}

std::vector<std::shared_ptr<IndexableDataResolver>> SearchEngine::dataResolvers() {
  auto resolvers = AbstractSearchEngine::dataResolvers();
  // The engine comes last so that it resolves the service's own results.
  resolvers.push_back(shared_from_this());
  return resolvers;
}

void SearchEngine::notifyResolution(Resolution value) {
  const auto receiver = delegate();
  if (!receiver) return;
  if (value) {
    receiver->resultResolved(*value, *this);
  } else {
    receiver->searchErrorHappened(value.error(), *this);
  }
}

void SearchEngine::resolve(const std::shared_ptr<SearchResultSuggestion>& suggestion,
                           ResolveCompletion completion) {
  // A pending server suggestion is retrieved from the core and resolves to the first result; the
  // callback holds the engine strongly until the completion runs.
  if (auto pending = std::dynamic_pointer_cast<SearchResultSuggestionImpl>(suggestion)) {
    engine_->retrieve(
        pending->originalResponse().coreResponse->request(), pending->originalResponse().coreResult,
        [self = shared_from_this(), completion = std::move(completion)](auto response) {
          // This retrieval takes no request number, so it neither supersedes nor is superseded by
          // the suggestion-list requests.
          completion(self->firstResult(response));
        });
  } else {
    // Any other suggestion is passed on as a result; the cast yields null when it is not one.
    completion(std::dynamic_pointer_cast<SearchResult>(suggestion));
  }
}

std::shared_ptr<SearchResult> SearchEngine::firstResult(
    const std::shared_ptr<const CoreSearchResponseProtocol>& response) {
  if (!response) {
    notifyError(SearchError::ResponseProcessingFailed{});
    return nullptr;
  }
  const auto coreResults = response->results();
  // A failing results() gives null without telling the delegate, unlike a null response.
  if (!coreResults) return nullptr;
  std::vector<std::shared_ptr<SearchResult>> results;
  makeSuggestions(*coreResults, SearchResponse(response), results);
  return results.empty() ? nullptr : results.front();
}

void SearchEngine::select(const std::vector<std::shared_ptr<SearchSuggestion>>& suggestions) {
  using Batch = void (SearchEngine::*)(const std::vector<std::shared_ptr<SearchSuggestion>>&);
  if (movedToMainQueue(static_cast<Batch>(&SearchEngine::select), "select", suggestions)) return;
  // The whole batch goes out with the request of the first accepted suggestion.
  std::optional<lumora::search::RequestOptions> request;
  CoreResults kept;
  for (const auto& suggestion : suggestions) {
    const auto* provider = dynamic_cast<const CoreResponseProvider*>(suggestion.get());
    const auto& action =
        provider ? provider->originalResponse().coreResult->action() : std::nullopt;
    // Suggestions that are not core-backed, or whose action is not multi-retrievable, are logged
    // and skipped.
    if (!action || !action->multiRetrievable) {
      Logger::questra().warning("Unsupported suggestion: " + suggestion->name() +
                                " of type: " + describe(suggestion->suggestionType()));
      continue;
    }
    if (!request) request = provider->originalResponse().coreResponse->request();
    kept.push_back(provider->originalResponse().coreResult);
  }
  // When nothing is kept, no core call is made and the delegate hears nothing.
  if (kept.empty()) return;
  // Batch answers take no request number, so a later search does not suppress them.
  engine_->retrieveBucket(*request, kept, [self = shared_from_this()](auto response) {
    self->processBatchResponse(response);
  });
}

void SearchEngine::processBatchResponse(
    const std::shared_ptr<const CoreSearchResponseProtocol>& response) {
  if (!response) {
    notifyError(SearchError::ResponseProcessingFailed{});
    return;
  }
  const auto coreResults = response->results();
  if (!coreResults) {
    notifyError(coreResults.error());
    return;
  }
  std::vector<std::shared_ptr<SearchResult>> results;
  makeSuggestions(*coreResults, SearchResponse(response), results);
  // Only resultsResolved is called; suggestions_ and responseInfo_ stay as they were.
  if (const auto receiver = delegate()) receiver->resultsResolved(results, *this);
}

void SearchEngine::reverseGeocoding(const ReverseGeocodingOptions& options,
                                    ReverseCompletion completion) {
  if (movedToMainQueue(&SearchEngine::reverseGeocoding, "reverseGeocoding", options,
                       std::move(completion)))
    return;
  const bool offline = offlineMode_ == OfflineMode::enabled;
  reportActivity(offline ? "offline-search-engine-reverse-geocoding"
                         : "search-engine-reverse-geocoding");
  auto callback = [weak = weak_from_this(), options,
                   completion = std::move(completion)](auto response) {
    // If the engine is gone, the completion never runs.
    if (!weak.lock()) return;
    if (!response) {
      completion(makeUnexpected(SearchError(SearchError::ResponseProcessingFailed{})));
      return;
    }
    const auto coreResults = response->results();
    if (!coreResults) {
      completion(makeUnexpected(SearchError(
          SearchError::ReverseGeocodingFailed{coreResults.error().toPlatformError(), options})));
      return;
    }
    std::vector<std::shared_ptr<SearchResult>> results;
    for (const auto& coreResult : *coreResults) {
      // Only core results that ServerSearchResult::make accepts are kept; an empty list still
      // counts as success.
      if (auto result = ServerSearchResult::make({response, coreResult}))
        results.push_back(std::move(result));
    }
    completion(std::move(results));
  };
  if (offline) {
    engine_->reverseGeocodingOffline(options.toCore(), std::move(callback));
  } else {
    engine_->reverseGeocoding(options.toCore(), std::move(callback));
  }
}

}  // namespace LumoraSearch
