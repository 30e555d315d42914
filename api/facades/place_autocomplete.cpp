/*
 * Gives place autocomplete over an omni core engine. Forward suggestions search the text, drop
 * category and query results, and build a suggestion for each remaining result. A result with a
 * center is built at once; one without is retrieved first. A dispatch group gathers these into
 * ordered slots and completes on the main queue. Reverse suggestions convert each server result of
 * a reverse-geocoding answer and fail on the first conversion that fails. select finishes a
 * suggestion, at once when it already holds a search result, or by retrieving its core result
 * otherwise.
 */
#include "lumora/api/facades/place_autocomplete.hpp"

#include <algorithm>
#include <iterator>

#include "lumora/api/values/reverse_geocoding_options.hpp"
#include "lumora/api/values/search_options.hpp"
#include "lumora/api/values/search_response.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_group.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch::PlaceAutocomplete {
namespace {

using lumora::common::Expected;
using lumora::common::makeUnexpected;
using lumora::search::ResultType;

// Each forward search asks for this many results; the caller's options set no limit of their own.
constexpr int64_t kLimit = 10;

Error responseProcessingFailed() {
  return SearchError(SearchError::ResponseProcessingFailed{});
}

// Lifts a suggestion-building error into the facade's wider Error, so every path returns the same
// type.
Expected<Suggestion, Error> widened(Expected<Suggestion, Suggestion::Error> built) {
  if (!built) return makeUnexpected(Error(built.error()));
  return std::move(built).value();
}

// The server results of an answer, in order; results without a center are
// never among them.
std::vector<std::shared_ptr<SearchResult>> serverResults(
    const CoreResults& coreResults,
    const std::shared_ptr<const CoreSearchResponseProtocol>& response) {
  std::vector<std::shared_ptr<SearchResult>> results;
  AbstractSearchEngine::makeSuggestions(coreResults, SearchResponse(response), results);
  return results;
}

// The first server result of a retrieve answer as a suggestion.
Expected<Suggestion, Error> suggestionFromRetrieve(
    const std::shared_ptr<const CoreSearchResponseProtocol>& response) {
  // A missing response is reported as a response-processing failure.
  if (!response) return makeUnexpected(responseProcessingFailed());
  const auto coreResults = response->results();
  if (!coreResults) return makeUnexpected(Error(coreResults.error()));
  const auto results = serverResults(*coreResults, response);
  // A retrieve answer with no server result counts as a failure, not as an empty success.
  if (results.empty()) return makeUnexpected(responseProcessingFailed());
  return widened(Suggestion::fromSearchResult(results.front()));
}

// True when any one of the result's types is Category or Query.
bool isCategoryOrQuery(const CoreSearchResultProtocol& result) {
  const auto& types = result.types();
  return std::any_of(types.begin(), types.end(), [](ResultType type) {
    return type == ResultType::Category || type == ResultType::Query;
  });
}

// One forward answer's work items: a slot per kept result, in answer order,
// and the error recorded last.
struct ForwardWork {
  lumora::common::Mutex mutex;
  // One slot per kept result, indexed by its position, so results that finish out of order still
  // come out in answer order.
  std::vector<std::optional<Suggestion>> slots LUMORA_GUARDED_BY(mutex);
  // Only the latest failure is kept; each new error overwrites the one before.
  std::optional<Error> lastError LUMORA_GUARDED_BY(mutex);
  // Counts the slots still being built; it is entered once per slot and left once each slot is
  // stored.
  lumora::host::DispatchGroup group;

  explicit ForwardWork(size_t slotCount) : slots(slotCount) {}

  void store(size_t slot, Expected<Suggestion, Error> built) {
    // The lock keeps stores from retrieve callbacks and the final outcome from overlapping.
    lumora::common::MutexLock lock(mutex);
    if (built) {
      slots[slot] = std::move(built).value();
    } else {
      lastError = std::move(built).error();
    }
  }

  // The filled slots, or the last error when there are none.
  Expected<std::vector<Suggestion>, Error> outcome() {
    lumora::common::MutexLock lock(mutex);
    std::vector<Suggestion> suggestions;
    for (auto& slot : slots)
      if (slot) suggestions.push_back(std::move(*slot));
    // Any success wins and the failures are dropped: 3 slots with 2 filled and 1 failed give 2
    // suggestions.
    if (!suggestions.empty()) return suggestions;
    // When nothing succeeded and no error was recorded, a processing failure is returned.
    return makeUnexpected(lastError.value_or(responseProcessingFailed()));
  }
};

}  // namespace

Expected<std::shared_ptr<Facade>, AccessTokenNotFound> Facade::create(
    std::optional<std::string> accessToken, std::shared_ptr<LocationProvider> locationProvider) {
  auto core =
      FacadeCore::make(lumora::search::ApiType::Omni, accessToken, std::move(locationProvider));
  if (!core) return makeUnexpected(core.error());
  return std::shared_ptr<Facade>(new Facade(std::move(core).value()));
}

void Facade::suggestions(std::string query, std::optional<BoundingBox> region,
                         std::optional<Coordinate> proximity, const Options& options,
                         SuggestionsCompletion completion) {
  // The activity is reported before the search, whether or not the search then succeeds.
  core_.userActivityReporter->reportActivity("place-autocomplete-forward-geocoding");
  std::optional<SearchNavigationOptions> navigation;
  // Navigation options are made only when a profile is given, with the navigation ETA type.
  if (options.navigationProfile) {
    navigation = SearchNavigationOptions{*options.navigationProfile,
                                         SearchNavigationOptions::ETAType::navigation};
  }
  const SearchOptions searchOptions(
      options.countryCodes(), std::vector{options.language.languageCode()}, kLimit, std::nullopt,
      proximity, region, proximity, navigation, std::nullopt, options.filterTypes(), true);
  // The options are validated for the omni API before they are converted for the core.
  core_.searchEngine->search(
      std::move(query), {}, searchOptions.validate(lumora::search::ApiType::Omni).toCore(),
      [weak = weak_from_this(), completion = std::move(completion)](auto response) {
        // The facade is held weakly, so if it is gone before the answer arrives the completion is
        // never called.
        const auto self = weak.lock();
        if (!self) return;
        if (!response) return completion(makeUnexpected(responseProcessingFailed()));
        const auto results = response->results();
        if (!results) return completion(makeUnexpected(Error(results.error())));
        // The response's own request is passed on, so later retrieve calls reuse the request that
        // produced these results.
        self->processForwardResults(*results, response->request(), completion);
      });
}

void Facade::processForwardResults(const CoreResults& results,
                                   const lumora::search::RequestOptions& requestOptions,
                                   SuggestionsCompletion completion) {
  CoreResults kept;
  std::copy_if(results.begin(), results.end(), std::back_inserter(kept),
               [](const auto& result) { return !isCategoryOrQuery(*result); });
  // When every result was filtered out, the call completes at once with an empty list, not an
  // error.
  if (kept.empty()) return completion(std::vector<Suggestion>{});

  // Shared, so the retrieve callbacks and the notify closure keep the work alive until the last
  // one runs.
  auto work = std::make_shared<ForwardWork>(kept.size());
  for (size_t slot = 0; slot < kept.size(); ++slot) {
    // Enter comes before either branch, so the group cannot empty until every slot has left. A
    // slot with a center leaves at once.
    work->group.enter();
    if (kept[slot]->center()) {
      work->store(slot, widened(Suggestion::fromCoreResult(kept[slot], requestOptions)));
      work->group.leave();
      continue;
    }
    // The slot index is captured by value, so each retrieve writes its own slot.
    core_.searchEngine->retrieve(requestOptions, kept[slot], [work, slot](auto response) {
      work->store(slot, suggestionFromRetrieve(response));
      work->group.leave();
    });
  }
  // Runs on the main queue once every slot has left, including when all of them were built at
  // once.
  work->group.notify(lumora::host::MainQueue::get(),
                     [work, completion = std::move(completion)] { completion(work->outcome()); });
}

void Facade::suggestions(Coordinate coordinate, const Options& options,
                         SuggestionsCompletion completion) {
  core_.userActivityReporter->reportActivity("place-autocomplete-reverse-geocoding");
  const ReverseGeocodingOptions reverse(coordinate, std::nullopt, std::nullopt,
                                        options.filterTypes(), options.countryCodes(),
                                        std::vector{options.language.languageCode()});
  core_.searchEngine->reverseGeocoding(
      reverse.toCore(), [completion = std::move(completion)](auto response) {
        // An answer without a response still completes the call.
        if (!response) return completion(makeUnexpected(responseProcessingFailed()));
        const auto coreResults = response->results();
        if (!coreResults) return completion(makeUnexpected(Error(coreResults.error())));
        std::vector<Suggestion> suggestions;
        for (const auto& result : serverResults(*coreResults, response)) {
          auto suggestion = Suggestion::fromSearchResult(result);
          // The first failing result fails the whole call, and the suggestions built so far are
          // dropped.
          if (!suggestion) return completion(makeUnexpected(Error(suggestion.error())));
          suggestions.push_back(std::move(suggestion).value());
        }
        completion(std::move(suggestions));
      });
}

void Facade::select(const Suggestion& suggestion, ResultCompletion completion) {
  core_.userActivityReporter->reportActivity("place-autocomplete-suggestion-select");
  // A suggestion already holding a search result completes at once, with no engine call.
  if (const auto* finished =
          std::get_if<std::shared_ptr<const SearchResult>>(&suggestion.underlying_)) {
    return completion(makeResult(suggestion, **finished));
  }
  // Otherwise the suggestion holds a core link: the request options and core result from its
  // forward answer.
  const auto& link = std::get<Suggestion::CoreLink>(suggestion.underlying_);
  core_.searchEngine->retrieve(
      link.requestOptions, link.coreResult, [completion = std::move(completion)](auto response) {
        const auto retrieved = suggestionFromRetrieve(response);
        if (!retrieved) return completion(makeUnexpected(retrieved.error()));
        const auto* finished =
            std::get_if<std::shared_ptr<const SearchResult>>(&retrieved->underlying_);
        // A retrieved suggestion that is still in link form counts as a processing failure.
        if (!finished) return completion(makeUnexpected(responseProcessingFailed()));
        completion(makeResult(*retrieved, **finished));
      });
}

}  // namespace LumoraSearch::PlaceAutocomplete
