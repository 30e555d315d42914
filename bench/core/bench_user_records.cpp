// User-record layers at the scale of a large history: loading, typing a
// query, the same query answered by scanning every record, and matching
// server results against the records.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lumora/core/results/search_response_builder.hpp"
#include "lumora/core/user_records/user_records_layer.hpp"
#include "lumora/core/user_records/user_records_search.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/tokenize.hpp"
#include "tests/support/user_record_builder.hpp"

namespace lumora::search {
namespace {

// Together with the generated tail, these names include multi-byte UTF-8 letters such as é, ü and
// Ł, so the text normalization sees more than ASCII.
const std::vector<std::string> kFirstWords = {
    "Golden", "Blue",    "Green",  "Royal",   "Old",     "New",    "Little",  "Big",    "Red",
    "Silver", "Happy",   "Grand",  "Central", "North",   "South",  "Sunny",   "Lucky",  "Urban",
    "Rustic", "Cozy",    "Maple",  "Oak",     "River",   "Lake",   "Hill",    "Harbor", "Bay",
    "Ocean",  "Sunset",  "Star",   "Corner",  "Village", "Bridge", "Castle",  "Tower",  "King's",
    "Saint",  "Café",    "Crêpe",  "Müller",  "Jörg's",  "Zürich", "São",     "Łódź",   "Alpine",
    "Amber",  "Arcadia", "Astra",  "Avenue",  "Azure",   "Carmel", "Cedar",   "Coral",  "Crystal",
    "Delta",  "Eden",    "Ember",  "Falcon",  "Fern",    "Garnet", "Granite", "Hazel",  "Ivy",
    "Jade",   "Juniper", "Laurel", "Linden",  "Marble",  "Meadow", "Nova",    "Olive",  "Opal",
};
const std::vector<std::string> kKinds = {
    "Cafe",    "Café",    "Bakery",   "Pizza",  "Pizzeria", "Restaurant", "Bar",     "Pub",
    "Hotel",   "Hostel",  "Pharmacy", "Market", "Gym",      "School",     "Library", "Museum",
    "Cinema",  "Theatre", "Bank",     "Clinic", "Dentist",  "Salon",      "Barber",  "Bookstore",
    "Florist", "Garage",  "Station",  "Church", "Park",     "Office",     "Studio",  "Gallery",
    "Kiosk",   "Deli",    "Grill",    "Sushi",  "Noodles",  "Tacos",      "Bistro",  "Brewery",
};
const std::vector<std::string> kStreetKinds = {"Street", "Avenue", "Road", "Lane", "Straße"};

// Popular words come up far more often than rare ones.
std::discrete_distribution<size_t> zipf(size_t n) {
  // Weights are 1/(i+1): for n = 3 they are 1, 0.5 and 0.33, drawn with probabilities of about
  // 0.55, 0.27 and 0.18, so a word's position in its list sets how common it is.
  std::vector<double> weights(n);
  for (size_t i = 0; i < n; ++i)
    weights[i] = 1.0 / static_cast<double>(i + 1);
  return std::discrete_distribution<size_t>(weights.begin(), weights.end());
}

// The common words first, then a long tail of rarer, made-up ones.
std::vector<std::string> vocabulary(std::mt19937& random) {
  static const std::vector<std::string> kSyllables = {
      "ka",  "lo", "mi",  "ren", "dor", "vel", "san", "tor", "bel", "ar",  "est", "gan",
      "hu",  "is", "jo",  "kir", "lun", "mar", "nor", "ost", "pel", "qui", "ros", "sel",
      "tan", "ul", "vin", "wes", "xa",  "yor", "zel", "ber", "cha", "ö",   "é",   "ñ"};
  // Copies kFirstWords so they hold the top Zipf ranks, then pads to 3000 words of 2 to 4 random
  // syllables, without removing duplicates. A word is capitalized only when its first byte is an
  // ASCII lowercase letter, so under the C locale one that opens with ö keeps its first byte.
  std::vector<std::string> words = kFirstWords;
  std::uniform_int_distribution<size_t> syllable(0, kSyllables.size() - 1), length(2, 4);
  while (words.size() < 3000) {
    std::string word;
    for (size_t n = length(random); n > 0; --n)
      word += kSyllables[syllable(random)];
    if (std::islower(static_cast<unsigned char>(word[0])))
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<UserRecord> makeRecords(size_t count, uint32_t seed) {
  // The vocabulary is drawn from this engine first, so every later draw depends on the seed alone.
  // About 60% of records are POIs named "first second kind", 30% are addresses "number first
  // street-kind" and 10% are POIs "first's kind"; 20% also get the tokens home and work. Centres
  // scatter with a 0.05-degree standard deviation around one of 30 random cities chosen by Zipf,
  // so the first city holds the most records.
  std::mt19937 random(seed);
  const std::vector<std::string> words = vocabulary(random);
  std::vector<Point> cities(30);
  std::uniform_real_distribution<double> lon(-170, 170), lat(-60, 65);
  for (auto& city : cities)
    city = {lon(random), lat(random)};
  std::normal_distribution<double> spread(0, 0.05);
  std::uniform_int_distribution<int> houseNumber(1, 250);
  std::uniform_real_distribution<double> unit(0, 1);
  auto wordOf = zipf(words.size());
  auto kindOf = zipf(kKinds.size());
  auto streetKind = zipf(kStreetKinds.size());
  auto cityOf = zipf(cities.size());

  std::vector<UserRecord> records(count);
  for (size_t i = 0; i < count; ++i) {
    UserRecord& record = records[i];
    record.id = "record-" + std::to_string(i);
    const std::string& first = words[wordOf(random)];
    const std::string& second = words[wordOf(random)];
    const std::string& kind = kKinds[kindOf(random)];
    const double form = unit(random);
    if (form < 0.6) {
      record.name = first + " " + second + " " + kind;
      record.categories = std::vector<std::string>{kind};
      record.fromType = ResultType::Poi;
    } else if (form < 0.9) {
      record.name = std::to_string(houseNumber(random)) + " " + first + " " +
                    kStreetKinds[streetKind(random)];
      record.fromType = ResultType::Address;
    } else {
      record.name = first + "'s " + kind;
      record.categories = std::vector<std::string>{kind};
      record.fromType = ResultType::Poi;
    }
    if (unit(random) < 0.2) record.indexTokens = std::vector<std::string>{"home", "work"};
    const Point& city = cities[cityOf(random)];
    record.center = Point{city.x + spread(random), city.y + spread(random)};
  }
  return records;
}

// Shared by BM_LayerLoad and LoadedLayer, so the load benchmark and the query benchmarks use the
// same records.
constexpr uint32_t kSeed = 42;

// Two words of a place's name and the start of the third, as a user types
// them; `name` has three words and does not start with a house number.
std::string typedQuery(const std::string& name) {
  // Returns empty unless the normalized name splits into exactly three words and the first does
  // not start with a digit; words a, b, bakery give "a b bak". The cut takes three bytes of the
  // third word.
  std::vector<std::string> words;
  strings::tokenize_ex(strings::normalize(name), " ",
                       [&](std::string_view word) { words.emplace_back(word); });
  if (words.size() != 3 || std::isdigit(static_cast<unsigned char>(words[0][0]))) return {};
  return words[0] + " " + words[1] + " " + words[2].substr(0, 3);
}

// A loaded layer in a matcher, shared by the query benchmarks.
struct LoadedLayer {
  // Records go straight into the layer implementation, with no scheduler, so the query benchmarks
  // start from a filled index. The search is biased toward the first record's centre, and the
  // query comes from the first qualifying name at or after the middle index; if no name qualifies,
  // it stays empty.
  explicit LoadedLayer(size_t count) : records(makeRecords(count, kSeed)) {
    auto impl = std::make_shared<UserRecordsLayerImpl>("history", 100);
    for (const auto& record : records)
      impl->upsert(record);
    matcher.add(impl);
    request.options.proximity = records.front().center;
    for (size_t i = count / 2; i < count && threeWords.empty(); ++i)
      threeWords = typedQuery(records[i].name);
  }

  std::vector<UserRecord> records;
  UserRecordsLayersMatcher matcher;
  RequestOptions request;
  std::string threeWords;
};

const LoadedLayer& loadedLayer(size_t count) {
  // Only one layer is cached at a time: a call with another count replaces it and frees the
  // previous one, so a reference from an earlier call must not be kept across such a call.
  static std::unique_ptr<LoadedLayer> layer;
  if (!layer || layer->records.size() != count) layer = std::make_unique<LoadedLayer>(count);
  return *layer;
}

void BM_LayerLoad(benchmark::State& state) {
  const auto records = makeRecords(static_cast<size_t>(state.range(0)), kSeed);
  // Members are built in declaration order, so the layer gets the scheduler and implementation
  // made just before it.
  struct Loading {
    std::shared_ptr<common::ManualScheduler> scheduler = common::ManualScheduler::Create();
    std::shared_ptr<UserRecordsLayerImpl> impl =
        std::make_shared<UserRecordsLayerImpl>("history", 100);
    UserRecordsLayer layer{impl, scheduler};
  };
  size_t bytes = 0;
  for (auto _ : state) {
    // Building the layer and handing it the records is untimed; only draining the scheduler's
    // queue is timed, so the figure is the work upsertMulti deferred.
    state.PauseTiming();
    const size_t before = mallinfo2().uordblks;
    auto loading = std::make_unique<Loading>();
    loading->layer.upsertMulti(records);
    state.ResumeTiming();
    loading->scheduler->runUntilIdle();
    state.PauseTiming();
    // glibc's count of bytes in use after loading minus the count before, which is the memory the
    // filled layer holds; the per-record counter uses the value from the last iteration.
    bytes = mallinfo2().uordblks - before;
    benchmark::DoNotOptimize(loading->impl->records().size());
    // Freeing the layer also falls outside the timed span.
    loading.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_record"] =
      static_cast<double>(bytes) / static_cast<double>(records.size());
}
BENCHMARK(BM_LayerLoad)->Arg(100000)->MinTime(3)->Unit(benchmark::kMillisecond);

void runQuery(benchmark::State& state, const std::string& query) {
  const LoadedLayer& loaded = loadedLayer(static_cast<size_t>(state.range(0)));
  // The label shows the query, and the counter the number of results from the last iteration.
  state.SetLabel(query);
  size_t found = 0;
  for (auto _ : state) {
    const ResultsSet results = searchUserRecords(loaded.matcher, {}, query, loaded.request);
    found = results.results.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["results"] = static_cast<double>(found);
}

void BM_QueryPrefix1(benchmark::State& state) {
  runQuery(state, "a");
}
BENCHMARK(BM_QueryPrefix1)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Query3Words(benchmark::State& state) {
  runQuery(state, loadedLayer(static_cast<size_t>(state.range(0))).threeWords);
}
BENCHMARK(BM_Query3Words)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The baseline: every record's normalized words, scanned for the query.
void BM_QueryLinearScan(benchmark::State& state) {
  const LoadedLayer& loaded = loadedLayer(static_cast<size_t>(state.range(0)));
  // Records are normalized and split before the loop, so only the comparison is timed; a record's
  // name and index tokens share one word list.
  std::vector<std::vector<std::string>> words;
  words.reserve(loaded.records.size());
  for (const auto& record : loaded.records) {
    auto& recordWords = words.emplace_back();
    std::vector<std::string> texts = {record.name};
    if (record.indexTokens)
      texts.insert(texts.end(), record.indexTokens->begin(), record.indexTokens->end());
    for (const auto& text : texts) {
      const std::string normalized = strings::normalize(text);
      strings::tokenize_ex(normalized, " ",
                           [&](std::string_view word) { recordWords.emplace_back(word); });
    }
  }
  std::vector<std::string> queryWords;
  state.SetLabel(loaded.threeWords);
  strings::tokenize_ex(loaded.threeWords, " ",
                       [&](std::string_view word) { queryWords.emplace_back(word); });

  size_t found = 0;
  for (auto _ : state) {
    std::vector<const UserRecord*> matches;
    for (size_t i = 0; i < words.size(); ++i) {
      // A record matches when every query word equals one of its words, except the last, which
      // only needs to be a prefix: "x y caf" matches {x, y, cafe} but not {x, yy, cafe}.
      const bool all = std::all_of(queryWords.begin(), queryWords.end(), [&](const std::string& q) {
        const bool prefix = &q == &queryWords.back();
        return std::any_of(words[i].begin(), words[i].end(), [&](const std::string& w) {
          return prefix ? w.starts_with(q) : w == q;
        });
      });
      if (all) matches.push_back(&loaded.records[i]);
    }
    found = matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  state.counters["results"] = static_cast<double>(found);
}
BENCHMARK(BM_QueryLinearScan)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Ten server results: on records, beside them, far away, without a centre, and
// in the middle of 10 000 records lined up on one meridian.
void BM_Match(benchmark::State& state) {
  const LoadedLayer& loaded = loadedLayer(static_cast<size_t>(state.range(0)));
  // A copy, so adding the meridian layer leaves the cached matcher used by the query benchmarks
  // unchanged.
  UserRecordsLayersMatcher matcher = loaded.matcher;
  auto meridian = std::make_shared<UserRecordsLayerImpl>("favorites", 101);
  // This is 180/2^24 degrees, about 1.07e-5, so the 10 000 stops, one cell apart going north from
  // 45.0, span about 0.107 degrees.
  const double cell = 180.0 / 16777216.0;
  for (int i = 0; i < 10000; ++i) {
    meridian->upsert({"stop-" + std::to_string(i), "Stop " + std::to_string(i),
                      Point{7.0, 45.0 + i * cell}, std::nullopt, std::nullopt, std::nullopt,
                      ResultType::Poi});
  }
  matcher.add(meridian);

  std::vector<FinalResult> server;
  for (size_t i = 0; i < 4; ++i) {
    // Uses records 0, 997, 1994 and 2991, so the layer needs at least 2992 records. Each gives one
    // result at its exact centre under its own name and one three cells east under another name.
    const UserRecord& record = loaded.records[i * 997];
    server.push_back(serverResult("on-" + std::to_string(i), record.name, record.center));
    server.push_back(serverResult("beside-" + std::to_string(i), "Elsewhere",
                                  Point{record.center->x + 3 * cell, record.center->y}));
  }
  // Lies between stops 5000 and 5001, in the middle of the dense run; the next result has no
  // centre but carries the name of record 1.
  server.push_back(serverResult("meridian", "Platform", Point{7.0, 45.0 + 5000.3 * cell}));
  server.push_back(serverResult("unplaced", loaded.records[1].name, std::nullopt));

  for (auto _ : state) {
    // A fresh builder with its own copy of the server results is made each iteration, so each
    // match starts from unmatched results.
    SearchResponseBuilder builder(loaded.request, ResultsSet{server, "uuid"}, ResultsSet{});
    builder.matchWithUserRecords(matcher.finder());
    benchmark::DoNotOptimize(builder.build());
  }
}
BENCHMARK(BM_Match)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The user-record share of one keystroke: two layers of 1,000 records, a
// one-letter query that a quarter of them match, ten server results, the
// whole answer built; or, as the session does, the records found and made
// into results before the answer comes (untimed), and what is left then.
void BM_KeystrokeAnswer(benchmark::State& state) {
  const bool madeAhead = state.range(0) == 1;
  const char* words[] = {"cafe", "bakery", "home", "office", "gym", "park", "school", "bar"};
  UserRecordsLayersMatcher matcher;
  for (const auto& [name, priority] :
       {std::pair<std::string, int32_t>{"history", 100}, {"favorites", 101}}) {
    auto layer = std::make_shared<UserRecordsLayerImpl>(name, priority);
    // The engine is reseeded for each layer, so both layers hold the same names and centres under
    // different ids. Of each layer's 1,000 names, 237 have a word starting with c: 125 start with
    // cafe, 128 have cafe second and 16 have both.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-0.05, 0.05);
    for (int i = 0; i < 1000; ++i) {
      layer->upsert({name + std::to_string(i),
                     std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i),
                     Point{13.4 + offset(random), 52.5 + offset(random)}, std::nullopt,
                     std::nullopt, std::nullopt, ResultType::Unknown});
    }
    matcher.add(layer);
  }
  std::vector<FinalResult> server;
  for (int i = 0; i < 10; ++i)
    server.push_back(serverResult("poi." + std::to_string(i), "Cafe Blue", Point{13.3, 52.4}));
  RequestOptions request;
  request.options.proximity = Point{13.4, 52.5};
  size_t results = 0;
  for (auto _ : state) {
    std::optional<PreparedUserRecords> prepared;
    // With madeAhead, the lookup and its preparation run with timing paused, so only adding the
    // prepared records, matching and building are timed; otherwise the lookup for "c" is timed as
    // well.
    if (madeAhead) {
      state.PauseTiming();
      prepared = SearchResponseBuilder::prepareUserRecords(
          request, findUserRecords(matcher, {}, "c", request), std::nullopt);
      state.ResumeTiming();
    }
    SearchResponseBuilder builder(request, ResultsSet{server, "uuid"});
    if (prepared) {
      builder.addUserRecords(std::move(*prepared));
    } else {
      builder.addUserRecords(findUserRecords(matcher, {}, "c", request));
    }
    builder.matchWithUserRecords(matcher.finder());
    // The counter keeps the result count of the last answer built.
    results = builder.build().results.value().size();
  }
  state.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_KeystrokeAnswer)->ArgName("madeAhead")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora::search

BENCHMARK_MAIN();
