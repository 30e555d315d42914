/*
 * Runs each kind of offline call through runOfflineRequest on the shared offline threads and
 * checks the answer it delivers. The answer holds the results a call filled in, or an
 * InternalError when no call is given or the call throws. That error carries the exception's
 * message, or a fixed text when what was thrown is not a std::exception.
 */
#include "lumora/core/engine/offline_request.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
using ResultT = SearchOffline::ResultT;

TEST(OfflineRequest, AnswersOnceWithWhatTheCallGaveOrWhyItGaveNothing) {
  SearchResult found;
  found.id = "found";
  const struct {
    const char* name;
    OfflineCall call;
    Expected<std::vector<SearchResult>> expected;
  } cases[] = {
      {"filled",
       [&](SearchResponse& response) {
         response.results = std::vector<SearchResult>{found};
         return ResultT::Done;
       },
       std::vector<SearchResult>{found}},
      {"no regions", {}, makeError(InternalError{"Offline regions not added"})},
      {"throws", [](SearchResponse&) -> ResultT { throw std::runtime_error("tile 3 is damaged"); },
       makeError(InternalError{"tile 3 is damaged"})},
      {"throws no std::exception", [](SearchResponse&) -> ResultT { throw 7; },
       makeError(InternalError{"Unknown exception"})},
  };
  auto threads = OfflineRequestThreads::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by shared_ptr so that the callback, which can run on another thread, keeps the promise
    // alive.
    auto promise = std::make_shared<std::promise<SearchResponse>>();
    runOfflineRequest(
        *threads, c.call, RequestOptions{"cafe", "offline", {}, false, false, ""},
        [promise](SearchResponse response) { promise->set_value(std::move(response)); });
    auto future = promise->get_future();
    // A bounded wait turns a lost answer into a failure instead of a hung test.
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto response = future.get();
    EXPECT_EQ(response.results, c.expected);
    EXPECT_EQ(response.request.query, "cafe");
  }
}

}  // namespace
}  // namespace lumora::search
