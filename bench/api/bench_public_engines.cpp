// The public layer's engines and record providers. History add: one record
// added to a provider that already holds N realistic history records, which
// re-encodes them all and rewrites the record file atomically.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "api/records/history_record.hpp"
#include "api/records/local_data_provider.hpp"
#include "platform/host/file_manager.hpp"
#include "platform/host/main_queue.hpp"
#include "platform/host/pumped_queue.hpp"

namespace {

using LumoraSearch::Address;
using LumoraSearch::Coordinate;
using LumoraSearch::HistoryRecord;

HistoryRecord historyRecord(size_t index) {
  Address address;
  address.houseNumber = std::to_string(index);
  address.street = "Unter den Linden";
  address.postcode = "10117";
  address.place = "Berlin";
  address.region = "Berlin";
  address.country = "Germany";
  LumoraSearch::SearchResultMetadata metadata;
  metadata.data = {{"iso_3166_1", "DE"}, {"phone", "+49 30 1234567"}};
  metadata.phone = "+49 30 1234567";
  metadata.website = lumora::host::Url::fromString("https://example.com/cafe");
  metadata.reviewCount = 42;
  metadata.averageRating = 4.5;
  const double shift = static_cast<double>(index % 1000) * 1e-4;
  return HistoryRecord(
      "poi." + std::to_string(index), "Caf\u00e9 " + std::to_string(index), "Cafe",
      static_cast<int64_t>(index), LumoraSearch::SearchResultAccuracy::rooftop,
      Coordinate{52.52 + shift, 13.4 - shift},
      lumora::host::Date::fromSecondsSince1970(1'765'000'000 + static_cast<int64_t>(index)),
      HistoryRecord::HistoryType::result, LumoraSearch::SearchResultType::POI(), address, metadata,
      std::vector<std::string>{"cafe", "food"},
      LumoraSearch::SearchRequestOptions("caf", Coordinate{52.5, 13.4}),
      std::vector<LumoraSearch::RoutablePoint>{{{52.521, 13.401}, "entrance"}});
}

void BM_HistoryAdd(benchmark::State& state) {
  char pattern[] = "/tmp/lumora-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  const auto mainQueue = std::make_shared<lumora::host::PumpedQueue>("main");
  const auto previous = lumora::host::MainQueue::replace(mainQueue);
  {
    LumoraSearch::LocalDataProvider<HistoryRecord> provider;
    LumoraSearch::LocalDataProvider<HistoryRecord>::RecordsMap records;
    const auto count = static_cast<size_t>(state.range(0));
    for (size_t i = 0; i < count; ++i)
      records.emplace("poi." + std::to_string(i), historyRecord(i));
    provider.setRecordsMap(std::move(records));
    const auto added = historyRecord(count);
    for (auto _ : state) {
      provider.add(added);  // replaces itself: the provider keeps N + 1 records
      mainQueue->drain();
    }
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(folder / "historyrecords.bplist"));
  }
  lumora::host::MainQueue::replace(previous);
  lumora::host::FileManager::replaceDefault(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryAdd)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
