/*
 * Builds the discover facade and runs its three kinds of category search. create picks the access
 * token, makes a category engine with omni support and an activity reporter, and fails early when
 * either the token or the engine is missing. Each search overload starts from baseOptions, adds
 * only its own area fields and hands off to run. run reports the activity name, calls the engine
 * with the answer delivered on the main queue, and converts each engine result into a Result
 * before calling the completion.
 */
#include "lumora/api/facades/discover.hpp"

#include "lumora/api/engines/core_engine_link.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/feedback/library_identity.hpp"
#include "lumora/api/logging/logger.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace LumoraSearch::Discover {

using lumora::common::makeUnexpected;

namespace {

// The fields every discover search sets; the caller adds where to look.
SearchOptions baseOptions(const Options& options) {
  // The first field is left unset, the language list holds the single code of the options'
  // language, and the limit passes through unchanged.
  return SearchOptions(std::nullopt, std::vector{options.language.languageCode()}, options.limit);
}

}  // namespace

lumora::common::Expected<std::shared_ptr<Discover>, AccessTokenNotFound> Discover::create(
    std::optional<std::string> accessToken, std::shared_ptr<LocationProvider> locationProvider) {
  auto& serviceProvider = ServiceProvider::shared();
  // A token passed in always wins; the stored token is read only when none is given.
  if (!accessToken) accessToken = serviceProvider.getStoredAccessToken();
  // Still absent after the fallback, so the same message is both logged and returned as the error.
  if (!accessToken) {
    Logger::questra().error(missingAccessTokenMessage());
    return makeUnexpected(AccessTokenNotFound{missingAccessTokenMessage()});
  }
  // The engine keeps default options; each search passes its own options with the call instead.
  auto engine =
      CategorySearchEngine::create({*accessToken, std::move(locationProvider), SearchOptions(),
                                    /*supportOmni=*/true});
  // An engine failure reaches the caller in place of the facade.
  if (!engine) return makeUnexpected(engine.error());
  auto reporter = userActivityReporter({*accessToken, defaultUserAgent(), std::nullopt});
  // A plain new is needed because the constructor is private and make_shared could not reach it.
  return std::shared_ptr<Discover>(new Discover(std::move(*engine), std::move(reporter)));
}

void Discover::search(const Query& query, const BoundingBox& region,
                      std::optional<Coordinate> proximity, const Options& options,
                      Completion completion) const {
  auto searchOptions = baseOptions(options);
  // The region is always set, while the proximity may stay empty.
  searchOptions.proximity = proximity;
  searchOptions.boundingBox = region;
  run("discover-search-in-area", query, std::move(searchOptions), std::move(completion));
}

void Discover::search(const Query& query, Coordinate proximity, const Options& options,
                      Completion completion) const {
  auto searchOptions = baseOptions(options);
  searchOptions.proximity = proximity;
  run("discover-search-nearby", query, std::move(searchOptions), std::move(completion));
}

void Discover::search(const Query& query, const RouteOptions& route, const Options& options,
                      Completion completion) const {
  auto searchOptions = baseOptions(options);
  // Only the route is set here, with no proximity or bounding box.
  searchOptions.routeOptions = route;
  run("discover-search-along-the-route", query, std::move(searchOptions), std::move(completion));
}

// component is the activity name, reported before the search starts, so a failing search is still
// counted.
void Discover::run(const char* component, const Query& query, SearchOptions searchOptions,
                   Completion completion) const {
  userActivityReporter_->reportActivity(component);
  searchEngine_->search(query.rawValue(), std::move(searchOptions), lumora::host::MainQueue::get(),
                        [completion = std::move(completion)](auto answer) {
                          // An engine error reaches the caller unchanged, with no partial results.
                          if (!answer) {
                            completion(makeUnexpected(answer.error()));
                            return;
                          }
                          std::vector<Result> results;
                          // Results keep the engine's order, one Result per engine result.
                          results.reserve(answer->size());
                          for (const auto& result : *answer)
                            results.push_back(Result::fromSearchResult(*result));
                          completion(std::move(results));
                        });
}

}  // namespace LumoraSearch::Discover
