// One keystroke of a typing script over a generated region: the forward
// search of its address and boundary tiles against SQLite FTS5 prefix queries
// over the same street names, house numbers, postcodes and place names, and
// the bytes each needs on disk.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "bench/offline/engine/address_corpus.hpp"
#include "bench/offline/engine/keystroke_timer.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "lumora/offline/engine/forward/search_places.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

constexpr uint64_t kLimit = 20;  // results per kind, as an autocompletion list shows
const kvist::Rect kViewport{10.4, 50.4, 10.6, 50.6};

// One region at a time: the sizes run one after the other, and a region of
// 1.6 million points with its tiles holds a few hundred megabytes.
struct Sized {
  size_t points = 0;
  std::unique_ptr<benchdata::Region> region;
  std::vector<std::string> script;
};

Sized& Current(size_t points) {
  static Sized sized;
  if (sized.points != points) {
    sized = {};
    sized.region = std::make_unique<benchdata::Region>(benchdata::MakeRegion(points));
    sized.script = benchdata::TypingScript(*sized.region);
    sized.points = points;
  }
  return sized;
}

struct OfflineTiles {
  explicit OfflineTiles(const benchdata::Region& region)
      : boundaryFile(testsupport::BoundaryTileBytes(region.boundaries), "XX.boundaries"),
        addressFile(enginetest::Tiles::Build(region.addresses), "XX.addresses") {}

  testsupport::TempFile boundaryFile;
  testsupport::TempFile addressFile;
  std::shared_ptr<search::AdmBoundariesContext> boundaries =
      std::make_shared<search::AdmBoundariesContext>(boundaryFile.Fd(), boundaryFile.Path());
  search::SearchContextAddr addresses{boundaries, addressFile.Fd(), addressFile.Path()};
};

// What is built over the current region, one size at a time like the region:
// the old one goes before the new one is built.
template <typename Built>
Built& BuiltFor(size_t points) {
  static size_t builtFor = 0;
  static std::unique_ptr<Built> built;
  if (builtFor != points) {
    built.reset();
    built = std::make_unique<Built>(*Current(points).region);
    builtFor = points;
  }
  return *built;
}

OfflineTiles& Tiles(size_t points) {
  return BuiltFor<OfflineTiles>(points);
}

// FTS5 tables of one row per address point and per named place, in a file.
class Fts5Index {
 public:
  explicit Fts5Index(const benchdata::Region& region) : m_file(testsupport::Bytes{}, "fts5.db") {
    Check(sqlite3_open(m_file.Path().c_str(), &m_db));
    Exec(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
        "CREATE VIRTUAL TABLE addresses USING fts5(street, housenumber, postcode, prefix='1 2');"
        "CREATE VIRTUAL TABLE places USING fts5(name, prefix='1 2');");
    sqlite3_stmt* insert = Prepare("INSERT INTO addresses VALUES (?, ?, ?)");
    for (const auto& p : region.addresses.points) {
      Bind(insert, {p.street, p.houseNumber, p.postcode});
      if (sqlite3_step(insert) != SQLITE_DONE) Fail();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    insert = Prepare("INSERT INTO places VALUES (?)");
    for (const auto& place : region.boundaries.places) {
      Bind(insert, {place.name.value()});
      if (sqlite3_step(insert) != SQLITE_DONE) Fail();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(
        "COMMIT; INSERT INTO addresses(addresses) VALUES('optimize');"
        "INSERT INTO places(places) VALUES('optimize'); VACUUM;");
  }
  ~Fts5Index() {
    sqlite3_finalize(m_addressQuery);
    sqlite3_finalize(m_placeQuery);
    sqlite3_close(m_db);
  }

  // Complete tokens match whole terms, the unfinished last one is a prefix.
  static std::string MatchExpression(const std::string& query) {
    std::string expression, token;
    auto flush = [&](bool prefix) {
      if (token.empty()) return;
      expression += (expression.empty() ? "\"" : " \"") + token + (prefix ? "\"*" : "\"");
      token.clear();
    };
    for (const char c : query) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        token += c;
      } else {
        flush(false);
      }
    }
    flush(true);
    return expression;
  }

  // Ranked by bm25, as a list showing the best first would ask, or in row order.
  void UseQueries(bool ranked) {
    sqlite3_finalize(m_addressQuery);
    sqlite3_finalize(m_placeQuery);
    const std::string tail =
        (ranked ? " ORDER BY rank LIMIT " : " LIMIT ") + std::to_string(kLimit);
    m_addressQuery =
        Prepare(("SELECT rowid FROM addresses WHERE addresses MATCH ?" + tail).c_str());
    m_placeQuery = Prepare(("SELECT rowid FROM places WHERE places MATCH ?" + tail).c_str());
  }

  size_t Answer(const std::string& query) {
    const std::string expression = MatchExpression(query);
    if (expression.empty()) return 0;
    return Rows(m_addressQuery, expression) + Rows(m_placeQuery, expression);
  }

  std::string Path() const { return m_file.Path(); }

 private:
  size_t Rows(sqlite3_stmt* statement, const std::string& expression) {
    Bind(statement, {expression});
    size_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
      rows += sqlite3_column_int64(statement, 0) > 0 ? 1 : 0;
    if (rc != SQLITE_DONE) Fail();
    sqlite3_reset(statement);
    return rows;
  }
  void Bind(sqlite3_stmt* statement, std::initializer_list<std::string> values) {
    int k = 0;
    for (const auto& v : values)
      Check(sqlite3_bind_text(statement, ++k, v.data(), static_cast<int>(v.size()),
                              SQLITE_TRANSIENT));
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr));
    return statement;
  }
  void Exec(const char* sql) { Check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)); }
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() { throw std::runtime_error(sqlite3_errmsg(m_db)); }

  testsupport::TempFile m_file;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_addressQuery = nullptr;
  sqlite3_stmt* m_placeQuery = nullptr;
};

Fts5Index& Fts5(size_t points) {
  return BuiltFor<Fts5Index>(points);
}

double FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

// The address-point counts of the size table; 100,000 is the size of the pairs.
constexpr int64_t kSizes[] = {25000, 100000, 400000, 1600000};

void BM_OfflineKeystroke(benchmark::State& state) {
  const auto points = static_cast<size_t>(state.range(0));
  OfflineTiles& tiles = Tiles(points);
  search::SearchAddr addresses(tiles.addresses);
  search::SearchPlaces places(*tiles.boundaries);
  benchdata::RunTypingScript(state, Current(points).script, [&](const std::string& query) {
    const auto& found = addresses({kViewport, query, kLimit});
    return found.pois.size() + found.streets.size() +
           places({kViewport, query, kLimit}).places.size();
  });
  state.counters["address_bytes"] = FileBytes(tiles.addressFile.Path());
  state.counters["boundary_bytes"] = FileBytes(tiles.boundaryFile.Path());
  state.counters["index_bytes"] =
      state.counters["address_bytes"] + state.counters["boundary_bytes"];
}
BENCHMARK(BM_OfflineKeystroke)
    ->ArgName("points")
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const int64_t points : kSizes)
        b->Arg(points);
    })
    ->Unit(benchmark::kMillisecond);

// One keystroke as the first on freshly opened tiles (warmed when they
// opened, or not) and the same keystroke on tiles that answered another query
// before: what the first keystroke pays for opening.
void BM_FirstKeystroke(benchmark::State& state) {
  const auto points = static_cast<size_t>(state.range(1));
  OfflineTiles& files = Tiles(points);
  std::vector<double> first, later;
  for (auto _ : state) {
    for (auto* times : {&first, &later}) {
      auto boundaries = std::make_shared<search::AdmBoundariesContext>(files.boundaryFile.Fd(),
                                                                       files.boundaryFile.Path());
      search::SearchContextAddr context(boundaries, files.addressFile.Fd(),
                                        files.addressFile.Path());
      search::SearchAddr addresses(context);
      search::SearchPlaces places(*boundaries);
      auto keystroke = [&](const std::string& query) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(addresses({kViewport, query, kLimit}).pois.size());
        benchmark::DoNotOptimize(places({kViewport, query, kLimit}).places.size());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
      };
      if (times == &later) {
        keystroke("church l");
      } else if (state.range(0) == 1) {
        addresses.Warm();
        places.Warm();
      }
      times->push_back(keystroke("station r"));
    }
  }
  state.counters["first_ms"] = benchdata::Median(first);
  state.counters["later_ms"] = benchdata::Median(later);
}
BENCHMARK(BM_FirstKeystroke)
    ->ArgNames({"warmed", "points"})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond);

double LiveHeapMiB() {
  return static_cast<double>(mallinfo2().uordblks) / (1 << 20);
}

// The live heap of the searches of one tile pair over 3,000 different
// queries (what the 100th, 1,000th and 3,000th leave held), and after ten
// different queries of a megabyte each.
void BM_OfflineSearchHeap(benchmark::State& state) {
  const auto points = static_cast<size_t>(state.range(0));
  const benchdata::Region& region = *Current(points).region;
  OfflineTiles& tiles = Tiles(points);
  std::vector<std::string> queries;
  for (size_t k = 0; queries.size() < 3000; ++k) {
    const auto& p = region.addresses.points[(k * 7919) % region.addresses.points.size()];
    const auto& place = region.boundaries.places[k % region.boundaries.places.size()];
    const std::string text = p.street + " " + p.houseNumber + " " + *place.name;
    queries.push_back(text.substr(0, 1 + k % text.size()));
  }
  for (auto _ : state) {
    search::SearchAddr addresses(tiles.addresses);
    search::SearchPlaces places(*tiles.boundaries);
    const double before = LiveHeapMiB();
    for (size_t n = 0; n < queries.size(); ++n) {
      benchmark::DoNotOptimize(addresses({kViewport, queries[n], kLimit}).pois.size());
      benchmark::DoNotOptimize(places({kViewport, queries[n], kLimit}).places.size());
      if (n + 1 == 100 || n + 1 == 1000 || n + 1 == 3000)
        state.counters["heap_mib_" + std::to_string(n + 1)] = LiveHeapMiB() - before;
    }
    for (char c = 'a'; c < 'a' + 10; ++c) {
      std::string query = "main ";
      query.append(size_t{1} << 20, c);
      benchmark::DoNotOptimize(addresses({kViewport, query, kLimit}).pois.size());
    }
    state.counters["heap_mib_long_queries"] = LiveHeapMiB() - before;
  }
}
BENCHMARK(BM_OfflineSearchHeap)
    ->ArgName("points")
    ->Arg(400000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Fts5Keystroke(benchmark::State& state) {
  const auto points = static_cast<size_t>(state.range(1));
  Fts5Index& index = Fts5(points);
  index.UseQueries(state.range(0) == 1);
  benchdata::RunTypingScript(state, Current(points).script,
                             [&](const std::string& query) { return index.Answer(query); });
  state.counters["index_bytes"] = FileBytes(index.Path());
}
BENCHMARK(BM_Fts5Keystroke)
    ->ArgNames({"ranked", "points"})
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const int64_t points : kSizes)  // one index per size
        for (const int64_t ranked : {1, 0})
          b->Args({ranked, points});
    })
    ->Unit(benchmark::kMillisecond);

}  // namespace
