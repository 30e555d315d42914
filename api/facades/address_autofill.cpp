/*
 * Turns typed text or a coordinate into address suggestions through the facade's own core engine.
 * Each forward search answer is followed by one retrieve per result; all of them start at once,
 * and a dispatch group gathers them into ForwardWork, which keeps answer order and the first
 * error. A reverse answer is turned into suggestions directly. Every suggestion goes through
 * makeSuggestion, and results it rejects are dropped. Each public call first reports a
 * user-activity name.
 */
#include "lumora/api/facades/address_autofill.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "lumora/api/values/core_backed_suggestion.hpp"
#include "lumora/api/values/reverse_geocoding_options.hpp"
#include "lumora/api/values/search_options.hpp"
#include "lumora/api/values/search_response.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_group.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch::AddressAutofill {
namespace {

using lumora::common::Expected;
using lumora::common::makeUnexpected;

// The result limit sent with every forward search.
constexpr int64_t kLimit = 10;

// User-perceived characters of the text, counted no further than `enough`.
size_t graphemeCountUpTo(const std::string& text, size_t enough) {
  UErrorCode status = U_ZERO_ERROR;
  // Both ICU calls share one status, so if opening the text or making the iterator fails, the
  // count stays 0.
  UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  size_t count = 0;
  if (U_SUCCESS(status)) {
    characters->setText(utf8, status);
    // Stopping at `enough` means a long text is never walked to its end. A letter with a combining
    // accent counts as one character.
    while (count < enough && characters->next() != icu::BreakIterator::DONE)
      ++count;
  }
  utext_close(utf8);
  return count;
}

std::optional<std::vector<std::string>> countryCodes(const std::optional<Options>& options) {
  // Absent options send no country filter, while options with no countries send an empty list.
  if (!options) return std::nullopt;
  std::vector<std::string> codes;
  for (const auto& country : options->countries)
    codes.push_back(country.countryCode());
  return codes;
}

std::optional<std::vector<std::string>> languages(const std::optional<Options>& options) {
  if (!options) return std::nullopt;  // the default language list
  // Present options always ask for exactly one language.
  return std::vector{options->language.languageCode()};
}

// One forward answer's retrieves: a slot per result, in answer order.
struct ForwardWork {
  lumora::common::Mutex mutex;
  // There is one slot per forward result, so answers that finish out of order still land in answer
  // order.
  std::vector<std::shared_ptr<SearchResult>> slots LUMORA_GUARDED_BY(mutex);
  std::optional<SearchError> firstError LUMORA_GUARDED_BY(mutex);
  bool anyRetrieved LUMORA_GUARDED_BY(mutex) = false;
  lumora::host::DispatchGroup group;

  explicit ForwardWork(size_t slotCount) : slots(slotCount) {}

  void store(size_t slot, const std::shared_ptr<const CoreSearchResponseProtocol>& response) {
    // A missing response leaves its slot empty and records no error.
    if (!response) return;
    const auto coreResults = response->results();
    lumora::common::MutexLock lock(mutex);
    if (!coreResults) {
      if (!firstError) firstError = coreResults.error();
      return;
    }
    // This is set even when the response yields no result, so such an answer still counts as a
    // success.
    anyRetrieved = true;
    std::vector<std::shared_ptr<SearchResult>> results;
    AbstractSearchEngine::makeSuggestions(*coreResults, SearchResponse(response), results);
    // Only the first result the response yields is kept.
    if (!results.empty()) slots[slot] = results.front();
  }

  // The suggestions of the retrieved results, or the first error when no
  // retrieve answered with results.
  Expected<std::vector<Suggestion>, SearchError> outcome() {
    lumora::common::MutexLock lock(mutex);
    // Take three results where the first retrieve fails and the other two succeed: the error is
    // dropped and two suggestions come back. If every response is missing, the list is empty and
    // no error is given.
    if (!anyRetrieved && firstError) return makeUnexpected(*firstError);
    std::vector<Suggestion> suggestions;
    for (const auto& slot : slots) {
      if (!slot) continue;
      if (auto suggestion = makeSuggestion(*slot)) suggestions.push_back(std::move(*suggestion));
    }
    return suggestions;
  }
};

}  // namespace

std::optional<Query> Query::make(std::string value) {
  // Only the first queryLength characters are counted: "a" gives 1 and is refused, while "ab"
  // gives 2 and is kept.
  if (graphemeCountUpTo(value, Requirements::queryLength) < Requirements::queryLength) {
    return std::nullopt;
  }
  return Query(std::move(value));
}

Expected<NonEmptyArray<AddressComponent>, AutofillParsingError> autofillComponents(
    const Address& address) {
  std::vector<AddressComponent> components;
  for (size_t kind = 0; kind < AddressComponent::kKindRawValues.size(); ++kind) {
    // The kinds follow the address fields' order.
    if (const auto& text = address.field(static_cast<Address::Field>(kind))) {
      components.push_back({static_cast<AddressComponent::Kind>(kind), *text});
    }
  }
  auto list = NonEmptyArray<AddressComponent>::from(components);
  // An address with no field set gives this error.
  if (!list) return makeUnexpected(AutofillParsingError::emptyAddressComponents);
  return std::move(*list);
}

Expected<Suggestion, SuggestionBuildError> makeSuggestion(const SearchResult& result) {
  const auto& address = result.address();
  // The checks run in this order, and the first failure is the one returned.
  if (!address) return makeUnexpected(SuggestionBuildError(SuggestionError::emptyAddress));
  auto formatted = address->formattedAddress(Address::full);
  if (!formatted) {
    return makeUnexpected(SuggestionBuildError(SuggestionError::incorrectFormattedAddress));
  }
  const Coordinate coordinate = result.coordinate();
  if (!lumora::host::isValidCoordinate(coordinate)) {
    return makeUnexpected(SuggestionBuildError(SuggestionError::invalidCoordinates));
  }
  auto components = autofillComponents(*address);
  if (!components) return makeUnexpected(SuggestionBuildError(components.error()));
  return Suggestion{result.name(), std::move(*formatted), coordinate,
                    std::move(components).value()};
}

Expected<std::shared_ptr<Facade>, AccessTokenNotFound> Facade::create(
    std::optional<std::string> accessToken, std::shared_ptr<LocationProvider> locationProvider) {
  auto core =
      FacadeCore::make(lumora::search::ApiType::Autofill, accessToken, std::move(locationProvider));
  if (!core) return makeUnexpected(core.error());
  // A plain new is used because the constructor is private, and make_shared cannot reach it.
  return std::shared_ptr<Facade>(new Facade(std::move(core).value()));
}

void Facade::suggestions(const Query& query, const std::optional<Options>& options,
                         SuggestionsCompletion completion) {
  // The activity is reported before the search, so it is counted even when the search fails.
  core_.userActivityReporter->reportActivity("address-autofill-forward-geocoding");
  const SearchOptions searchOptions(countryCodes(options), languages(options), kLimit, std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, true);
  core_.searchEngine->search(
      query.value(), {}, searchOptions.validate(lumora::search::ApiType::Autofill).toCore(),
      [weak = weak_from_this(), completion = std::move(completion)](auto response) {
        const auto self = weak.lock();
        if (!self) return;
        if (!response) {
          return completion(makeUnexpected(SearchError(SearchError::ResponseProcessingFailed{})));
        }
        const auto results = response->results();
        if (!results) return completion(makeUnexpected(results.error()));
        self->processForwardResults(*results, response->request(), completion);
      });
}

void Facade::processForwardResults(const CoreResults& results,
                                   const lumora::search::RequestOptions& requestOptions,
                                   SuggestionsCompletion completion) {
  // An empty answer completes at once, on the thread that delivered the answer, without going
  // through the main queue.
  if (results.empty()) return completion(std::vector<Suggestion>{});
  auto work = std::make_shared<ForwardWork>(results.size());
  // All retrieves start before any answer is awaited.
  for (size_t slot = 0; slot < results.size(); ++slot) {
    // Entering before each retrieve starts keeps the group from reaching zero while later
    // retrieves are still being started.
    work->group.enter();
    core_.searchEngine->retrieve(requestOptions, results[slot], [work, slot](auto response) {
      work->store(slot, response);
      work->group.leave();
    });
  }
  // Each retrieve callback and this notify hold `work`, so it lives until the outcome is read.
  work->group.notify(lumora::host::MainQueue::get(),
                     [work, completion = std::move(completion)] { completion(work->outcome()); });
}

void Facade::suggestions(Coordinate coordinate, const std::optional<Options>& options,
                         SuggestionsCompletion completion) {
  core_.userActivityReporter->reportActivity("address-autofill-reverse-geocoding");
  const ReverseGeocodingOptions reverse(coordinate, std::nullopt, std::nullopt, std::nullopt,
                                        countryCodes(options), languages(options));
  // No reference to the facade is captured, so this answer is delivered even after the facade is
  // gone.
  core_.searchEngine->reverseGeocoding(
      reverse.toCore(), [completion = std::move(completion)](auto response) {
        // An answer without a response still completes the call.
        if (!response) {
          return completion(makeUnexpected(SearchError(SearchError::ResponseProcessingFailed{})));
        }
        const auto coreResults = response->results();
        if (!coreResults) return completion(makeUnexpected(coreResults.error()));
        std::vector<Suggestion> suggestions;
        for (const auto& coreResult : *coreResults) {
          const auto result = ServerSearchResult::make({response, coreResult});
          // Results that cannot be built, or that give no suggestion, are skipped without an
          // error.
          if (!result) continue;
          if (auto suggestion = makeSuggestion(*result))
            suggestions.push_back(std::move(*suggestion));
        }
        completion(std::move(suggestions));
      });
}

void Facade::select(const Suggestion& suggestion, ResultCompletion completion) {
  core_.userActivityReporter->reportActivity("address-autofill-suggestion-select");
  // No engine request is made; the result is built from the suggestion alone.
  completion(Result::fromSuggestion(suggestion));
}

}  // namespace LumoraSearch::AddressAutofill
