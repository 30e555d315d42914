// One offline request on a request thread: it runs a call of the offline
// search front and answers with what that call gave, or with the error that
// kept it from giving anything.
#pragma once

#include <functional>

#include "lumora/core/engine/offline_request_threads.hpp"
#include "lumora/model/search_response.hpp"
#include "lumora/offline/engine/front/search_offline.hpp"

namespace lumora::search {

// A call of an offline search front; it fills the response's results.
using OfflineCall = std::function<SearchOffline::ResultT(SearchResponse&)>;

// Runs `call` on one of `threads` and answers `callback` once. An empty call
// (no regions added), a call that throws or one no thread can start answers
// with an InternalError.
void runOfflineRequest(OfflineRequestThreads& threads, OfflineCall call, RequestOptions request,
                       SearchCallback callback);

}  // namespace lumora::search
