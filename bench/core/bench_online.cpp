// One keystroke end to end: a forward search through the core engine against
// a loopback service (an Omni answer with 10 results, two user-record layers
// of 1,000 records each), against the floor of fetching the same answer with
// a bare curl handle and parsing it with rapidjson.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <rapidjson/document.h>

#include <future>
#include <nlohmann/json.hpp>
#include <random>

#include "bench/support/ten_result_answer.hpp"
#include "lumora/core/engine/search_engine.hpp"
#include "lumora/core/user_records/user_records_layer.hpp"
#include "tests/support/fake_service.hpp"

namespace {

using lumora::test::LoopbackServer;

using benchdata::tenResultAnswer;

// Every request gets the same body whatever its path or query, so the engine's URL and the raw
// curl URL both reach the one answer. The lambda holds its own copy of the text, and keep-alive
// lets repeated requests reuse a connection.
LoopbackServer makeServer(const std::string& answer) {
  return LoopbackServer(
      [answer](const httplib::Request&, httplib::Response& response) {
        response.set_content(answer, "application/json");
      },
      LoopbackServer::Connections::KeepAlive);
}

// Seeded with 7 on every call, so both layers get the same names and centres and differ only in
// the id prefix. For i = 9 the name is "bakery bakery 9", and each centre lies within 0.05 degrees
// of the (13.4, 52.5) proximity.
std::vector<lumora::search::UserRecord> records(const std::string& prefix) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> offset(-0.05, 0.05);
  const char* words[] = {"cafe", "bakery", "home", "office", "gym", "park", "school", "bar"};
  std::vector<lumora::search::UserRecord> list;
  for (int i = 0; i < 1000; ++i) {
    lumora::search::UserRecord record;
    record.id = prefix + std::to_string(i);
    record.name = std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i);
    record.center = lumora::search::Point{13.4 + offset(random), 52.5 + offset(random)};
    list.push_back(std::move(record));
  }
  return list;
}

void BM_KeystrokeEndToEnd(benchmark::State& state) {
  LoopbackServer server = makeServer(tenResultAnswer());
  lumora::search::SearchEngine engine(
      {"token", server.url(""), lumora::search::ApiType::Omni, std::nullopt, std::nullopt},
      nullptr);
  auto history = lumora::search::SearchEngine::createUserLayer("history", 100);
  auto favorites = lumora::search::SearchEngine::createUserLayer("favorites", 101);
  history->upsertMulti(records("h"));
  favorites->upsertMulti(records("f"));
  engine.addUserLayer(history);
  engine.addUserLayer(favorites);
  lumora::search::SearchOptions options;
  options.requestDebounce = 0;
  options.proximity = lumora::search::Point{13.4, 52.5};
  options.ignoreUR = state.range(0) == 0;  // 0: the same search without the layers

  // The query cycles through the four prefixes of cafe, one per iteration, like a user typing the
  // word.
  const std::string queries[] = {"c", "ca", "caf", "cafe"};
  size_t keystroke = 0;
  for (auto _ : state) {
    // A promise can be set only once, so each iteration makes its own; waiting on its future makes
    // the timed span run from the call until the callback has fired.
    std::promise<size_t> done;
    engine.search(queries[keystroke++ % 4], {}, options, [&](lumora::search::SearchResponse r) {
      done.set_value(r.results ? r.results->size() : 0);
    });
    // An answer without results also counts as zero, so both an empty answer and a failed answer
    // mark the run as failed.
    if (done.get_future().get() == 0) state.SkipWithError("search failed");
  }
}
BENCHMARK(BM_KeystrokeEndToEnd)->ArgName("userRecords")->Arg(1)->Arg(0)->UseRealTime();

// Returning the full byte count tells libcurl the chunk was taken; the body string grows across
// calls, which is why the loop clears it first.
size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_RawRequestSameAnswer(benchmark::State& state) {
  LoopbackServer server = makeServer(tenResultAnswer());
  const auto url = server.url("/search/v1/suggest/cafe?access_token=token");
  std::string body;
  // One easy handle serves every iteration so that, as with the engine, the connection to the
  // server is reused; CURLOPT_NOSIGNAL keeps libcurl from using signals.
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    rapidjson::Document document;
    if (curl_easy_perform(easy) != CURLE_OK ||
        document.Parse(body.data(), body.size()).HasParseError()) {
      state.SkipWithError("request failed");
    }
    benchmark::DoNotOptimize(document);
  }
  curl_easy_cleanup(easy);
}
BENCHMARK(BM_RawRequestSameAnswer)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
