// demo_query: asks the core engine a few offline questions over the regions
// of a directory tile store and prints the answers with their times.
//   demo_query <tile store folder> [query ...]
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"

namespace {

using namespace lumora::search;

// Turns a callback-style engine call into a blocking one. The promise is filled by the callback,
// and get() waits for it. The callback must run exactly once, because a second set_value throws.
// The time in millis covers everything from before the request to the arrival of the answer.
SearchResponse Wait(const std::function<void(SearchCallback)>& ask, double& millis) {
  std::promise<SearchResponse> answer;
  const auto start = std::chrono::steady_clock::now();
  // Capturing answer by reference is sound because get() below does not return until the callback
  // has run.
  ask([&](SearchResponse r) { answer.set_value(std::move(r)); });
  auto response = answer.get_future().get();
  millis =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return response;
}

void Print(const std::string& title, const SearchResponse& response, double millis) {
  std::printf("%-34s %6.1f ms\n", title.c_str(), millis);
  if (!response.results.hasValue()) {
    std::printf("    (failed)\n");
    return;
  }
  size_t shown = 0;
  for (const auto& result : *response.results) {
    // Only the first five results are printed.
    if (++shown > 5) break;
    // A result with no names prints an empty name.
    const auto name = result.names.empty() ? std::string() : result.names.front();
    std::printf("    %s%s%s\n", name.c_str(), result.descrAddress ? "  |  " : "",
                result.descrAddress.value_or("").c_str());
  }
  // Printed only for a successful, empty answer; a failure has already returned above.
  if (response.results->empty()) std::printf("    (nothing)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <tile store folder> [query ...]\n", argv[0]);
    return 2;
  }
  // Every argument after the store folder is one query; with none, the fixed list below is used.
  std::vector<std::string> queries(argv + 2, argv + argc);
  if (queries.empty())
    queries = {"par",
               "pari",
               "paris",
               "Rue Victor Hugo 12 Paris",
               "Baker Street 7 London",
               "Hauptstraße 3 Berlin",
               "Berlni",
               "Frankfrut"};

  SearchEngine engine({"demo", "http://127.0.0.1:9", ApiType::Omni, {}, {}}, nullptr);
  std::promise<void> scanned;
  engine.setTileStore(lumora::common::bindings::TileStore::createForPath(argv[1]),
                      [&] { scanned.set_value(); });
  // Queries start only after the tile store's scan callback has fired.
  scanned.get_future().wait();

  // Each Wait call overwrites millis with the time of that one request.
  double millis = 0;
  for (const auto& query : queries) {
    const auto response = Wait(
        [&](SearchCallback done) { engine.searchOffline(query, {}, {}, std::move(done)); }, millis);
    Print("\"" + query + "\"", response, millis);
  }
  const Point paris{2.3488, 48.8534};
  const auto reverse = Wait(
      [&](SearchCallback done) {
        ReverseGeoOptions options;
        options.point = paris;
        engine.reverseGeocodingOffline(options, std::move(done));
      },
      millis);
  // The title lists the two numbers of paris in the reverse order to their order in the Point
  // braces.
  Print("reverse 48.8534, 2.3488", reverse, millis);
  return 0;
}
