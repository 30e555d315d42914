// Prefix searches in a names trie of street-like keys, and geo-index queries
// of both kinds for viewports from 100 m to 50 km.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#include "lumora/offline/storage/geo/geo_index.hpp"
#include "lumora/offline/storage/trie/trie.hpp"
#include "tools/index_writer/geo_writer.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/temp_file.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace {

using namespace testsupport;

// Joins 2 to 5 of the 15 syllables, one of five kinds and a number from 0 to 199; for example,
// "ka" and "ro" with " road" and 42 give "karo road 42".
std::string StreetName(std::mt19937& rng) {
  static const char* kSyllables[] = {"ka",  "ro",  "vel", "ni",  "sta", "ber", "lin", "go",
                                     "mar", "tos", "ul",  "ena", "pol", "dri", "sk"};
  static const char* kKinds[] = {" street", " avenue", " lane", " road", " square"};
  std::string name;
  // rng() % 4 is 0 to 3, so n runs from 2 to 5.
  for (int n = 2 + static_cast<int>(rng() % 4); n > 0; --n)
    name += kSyllables[rng() % 15];
  return name + kKinds[rng() % 5] + " " + std::to_string(rng() % 200);
}

struct TrieFixture {
  // Declared in order of use, so destruction removes the reader, then the container, then the
  // file.
  std::unique_ptr<TempFile> file;
  std::unique_ptr<kvist::io::FilesContainerR> container;
  std::unique_ptr<ds::trie::SuccinctTrieReader<>> reader;
  std::vector<std::string> queries;
};

const TrieFixture& Trie() {
  static const TrieFixture fixture = [] {
    TrieFixture f;
    std::mt19937 rng(1);
    std::map<std::string, Bytes> keys;
    // The map drops duplicate names, so drawing goes on until there are 100,000 distinct keys;
    // each leaf is a delta set holding the count of keys before it.
    while (keys.size() < 100000)
      keys[StreetName(rng)] = DeltaSet({static_cast<uint32_t>(keys.size())});
    ContainerWriter w;
    AddTrie(w, "streets", keys);
    f.file = std::make_unique<TempFile>(w.Build());
    f.container = std::make_unique<kvist::io::FilesContainerR>(f.file->Fd(), "bench");
    f.reader = std::make_unique<ds::trie::SuccinctTrieReader<>>(*f.container, "streets");
    for (const auto& [key, leaf] : keys) {
      // About one key in 50, some 2,000, gives a query: a prefix of 1 to the key's full length.
      if (rng() % 50 == 0) f.queries.push_back(key.substr(0, 1 + rng() % key.size()));
    }
    return f;
  }();
  return fixture;
}

void BM_TriePrefixSearch(benchmark::State& state) {
  const TrieFixture& f = Trie();
  // The trie view is made outside the timed loop, so only PrefixSearch is timed.
  const ds::trie::Trie<> trie(f.reader.get());
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(trie.PrefixSearch(f.queries[i++ % f.queries.size()]));
}

struct GeoFixture {
  std::unique_ptr<TempFile> file;
  std::unique_ptr<kvist::io::FilesContainerR> container;
  std::unique_ptr<kvist::GeoIndex> trie, interval;
};

// One degree by one degree, the same box as the grid and the points.
const kvist::Rect kBox{30, 50, 31, 51};

const GeoFixture& Geo() {
  static const GeoFixture fixture = [] {
    GeoFixture f;
    const CellGrid grid({30, 50, 31, 51});
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<FiledId> filed;
    // 100,000 points spread evenly over the box, with ids 0 to 99,999, each filed under its grid
    // cell.
    for (uint32_t id = 0; id < 100000; ++id) {
      const double x = 30 + unit(rng), y = 50 + unit(rng);
      filed.push_back({grid.CellOf(x, y), id});
    }
    ContainerWriter w;
    // The same points go into both index kinds, "t" and "i", so the two differ only in layout.
    AddTrieGeoIndex(w, "t", filed);
    AddIntervalGeoIndex(w, "i", grid, filed);
    f.file = std::make_unique<TempFile>(w.Build());
    f.container = std::make_unique<kvist::io::FilesContainerR>(f.file->Fd(), "bench");
    f.trie = std::make_unique<kvist::GeoIndex>(*f.container, "t", kBox);
    f.interval = std::make_unique<kvist::GeoIndex>(*f.container, "i", kBox);
    return f;
  }();
  return fixture;
}

// Arguments: kind (0 trie, 1 interval) and viewport side in metres.
void BM_GeoIndexQuery(benchmark::State& state) {
  const GeoFixture& f = Geo();
  const kvist::GeoIndex& index = state.range(0) == 0 ? *f.trie : *f.interval;
  // Metres become degrees at 111,000 m per degree, on both axes; 1,000 m gives about 0.009.
  const double side = static_cast<double>(state.range(1)) / 111000.0;
  // A fixed seed gives every run, and both kinds, the same sequence of viewports.
  std::mt19937 rng(3);
  // The corner lies in [0, 1 - side), so the square stays inside the box; at 50 km the side is
  // about 0.45.
  std::uniform_real_distribution<double> pos(0, 1 - side);
  uint64_t ids = 0;
  for (auto _ : state) {
    const double x = 30 + pos(rng), y = 50 + pos(rng);
    index.ForEachInRect(kvist::Rect{x, y, x + side, y + side}, [&](uint32_t) { ++ids; });
  }
  // kAvgIterations divides the total by the iterations, giving the ids found per query.
  state.counters["ids/query"] =
      benchmark::Counter(static_cast<double>(ids), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TriePrefixSearch);
// Two kinds times four sizes give eight runs.
BENCHMARK(BM_GeoIndexQuery)->ArgsProduct({{0, 1}, {100, 1000, 10000, 50000}});

}  // namespace
