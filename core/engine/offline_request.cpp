/*
 * Runs one offline request as a task on the shared request threads. The response is built up front
 * with the request and empty results. The task either runs the call or records why it could not,
 * then hands that response to the callback. If the task cannot be posted, the caller's thread
 * answers instead.
 */
#include "lumora/core/engine/offline_request.hpp"

#include "lumora/platform/common/guarded_call.hpp"

namespace lumora::search {
namespace {

// Outcomes that gave no results of their own answer with an error.
void applyOutcome(SearchOffline::ResultT outcome, SearchResponse& response) {
  // HasError and Done keep whatever the call itself wrote into the response's results.
  switch (outcome) {
    case SearchOffline::ResultT::NotAvailable:
      response.results = makeError(InternalError{"SDK bundled without offline"});
      break;
    case SearchOffline::ResultT::Superseded:
      response.results = makeError(RequestCancelled{"Canceled by a new search request"});
      break;
    case SearchOffline::ResultT::HasError:
    case SearchOffline::ResultT::Done:
      break;
  }
}

}  // namespace

void runOfflineRequest(OfflineRequestThreads& threads, OfflineCall call, RequestOptions request,
                       SearchCallback callback) {
  SearchResponse response{std::move(request), std::vector<SearchResult>{}, ""};
  // The lambda captures its own copy of the response, so the outer `response` is still whole for
  // the failure path below.
  auto task = [call = std::move(call), response, callback]() mutable {
    if (!call) {
      response.results = makeError(InternalError{"Offline regions not added"});
    } else {
      // Only the outcome, or the message of a throw, decides the error; the call fills results
      // itself.
      common::resultGuarded([&] { applyOutcome(call(response), response); },
                            [&](std::string message) {
                              response.results = makeError(InternalError{std::move(message)});
                            });
    }
    callback(std::move(response));
  };
  // A task that is refused is never run, so it cannot answer; the untouched copy answers here on
  // the calling thread.
  if (!threads.post(std::move(task))) {
    response.results = makeError(InternalError{"Offline request could not be started"});
    callback(std::move(response));
  }
}

}  // namespace lumora::search
