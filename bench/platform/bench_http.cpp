// One small GET to a loopback server, answered on the caller's side: through
// the platform client (network thread, then the client's sequenced scheduler)
// and through a bare, reused curl easy handle. The difference is what the
// service stack costs per request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <string>

#include "lumora/model/platform_client.hpp"
#include "lumora/platform/common/scheduler.hpp"
#include "tests/support/loopback_server.hpp"

namespace {

using lumora::test::LoopbackServer;

const std::string kAnswer(1024, 'a');
constexpr const char* kSessionId = "bench-session";

LoopbackServer makeServer() {
  return LoopbackServer(
      [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kAnswer, "application/json");
      },
      LoopbackServer::Connections::KeepAlive);
}

void BM_PlatformClientRoundTrip(benchmark::State& state) {
  // Declared first: the scheduler's last callback may still touch them as it
  // goes away.
  std::atomic<uint64_t> answers{0};
  size_t received = 0;
  LoopbackServer server = makeServer();
  const auto scheduler = lumora::common::Scheduler::CreateSequenced(
      lumora::common::Scheduler::DestructionPolicy::Synchronous);
  const auto client =
      lumora::search::PlatformClient::getOrCreate("token", std::nullopt, std::nullopt, scheduler);
  const auto url = server.url("/search/v1/forward?q=bench");

  for (auto _ : state) {
    const auto before = answers.load();
    client->httpRequest(url, std::nullopt, kSessionId, [&](auto answer) {
      received = answer.hasValue() ? answer.value().size() : 0;
      answers.fetch_add(1);
      answers.notify_one();
    });
    answers.wait(before);
    if (received != kAnswer.size()) state.SkipWithError("request failed");
  }
}
BENCHMARK(BM_PlatformClientRoundTrip)->UseRealTime();

size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_CurlRoundTrip(benchmark::State& state) {
  LoopbackServer server = makeServer();
  const auto url = server.url("/search/v1/forward?q=bench");
  std::string body;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "X-Request-ID: 00000000-0000-0000-0000-000000000000");
  headers = curl_slist_append(headers, (std::string("X-LRA-SEARCH-SID: ") + kSessionId).c_str());
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);

  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy) != CURLE_OK || body.size() != kAnswer.size()) {
      state.SkipWithError("request failed");
    }
  }
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
}
BENCHMARK(BM_CurlRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
