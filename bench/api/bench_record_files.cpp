// History files up to the 64 MiB cap: a provider's first use, its time and
// peak resident size, for files no writer makes (an empty list whose table
// declares 67 million objects; references to one record, 3 million and as
// many as the reader's ceilings let through; containers whose numbers
// collide in a fixed hash, and as many containers as the ceilings let
// through; a dictionary root; one large text shared by many records;
// arrays nested by doubling; one set of distinct words shared by many
// records), for as many records as a save writes, and for as many that
// Python's plistlib wrote; the size the records take when saved back.
// History capacity: how many records a save writes, of each ordinary shape
// and of all fields.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/api/history_records.hpp"
#include "lumora/api/engines/service_provider.hpp"
#include "lumora/api/records/record_file.hpp"
#include "lumora/platform/host/file_manager.hpp"
#include "lumora/platform/host/property_list_encoder.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/property_list_value.hpp"
#include "tests/api/records/history_shapes.hpp"
#include "tests/platform/host/crafted_property_lists.hpp"
#include "tests/support/process_memory.hpp"

namespace {

using LumoraSearch::HistoryRecord;
constexpr size_t kCap = LumoraSearch::RecordFile::kMaxBytes;

// Values as a reader counts them: keys too.
size_t valuesIn(const lumora::host::PropertyListValue& value) {
  size_t count = 1;
  if (const auto* items = value.get<lumora::host::PropertyListArray>()) {
    for (const auto& item : *items)
      count += valuesIn(item);
  } else if (const auto* dictionary = value.get<lumora::host::PropertyListDictionary>()) {
    for (const auto& [key, item] : dictionary->entries())
      count += 1 + valuesIn(item);
  }
  return count;
}

using MakeRecord = HistoryRecord (*)(size_t index);
using LumoraSearch::test::HistoryShape;

template <HistoryShape shape>
HistoryRecord shaped(size_t index) {
  return LumoraSearch::test::shapedHistoryRecord(shape, index);
}

// What the capacity is measured with: each ordinary shape, and every field.
constexpr struct {
  const char* name;
  MakeRecord make;
} kRecordKinds[] = {
    {"metadata map", shaped<HistoryShape::metadataMap>},
    {"no metadata", shaped<HistoryShape::noMetadata>},
    {"one shared period a day", shaped<HistoryShape::oneSharedPeriodADay>},
    {"two shared periods a day", shaped<HistoryShape::twoSharedPeriodsADay>},
    {"25 schedules", shaped<HistoryShape::twentyFiveSchedules>},
    {"all fields", benchdata::fullHistoryRecord},
};

std::vector<HistoryRecord> records(MakeRecord make, size_t count) {
  std::vector<HistoryRecord> made;
  made.reserve(count);
  for (size_t i = 0; i < count; ++i)
    made.push_back(make(i));
  return made;
}

std::vector<uint8_t> encoded(std::span<const HistoryRecord> records) {
  const std::vector<std::reference_wrapper<const HistoryRecord>> list(records.begin(),
                                                                      records.end());
  return lumora::host::PropertyListEncoder::encode(list).value();
}

size_t encodedSize(std::span<const HistoryRecord> records) {
  return encoded(records).size();
}

bool saved(std::span<const HistoryRecord> records) {
  return !lumora::host::property_list::whyNotReadBack(encoded(records));
}

// The most records a save writes: their file within the cap and read back
// within the reader's ceilings. Each record adds about the same bytes and
// values, so an estimate from a sample is close.
size_t recordsAtCap(MakeRecord make) {
  const size_t sample = 10'000;
  const auto values = valuesIn(*lumora::host::PropertyListEncoder::encodeValue(make(0)));
  const size_t estimate = std::min(kCap / (encodedSize(records(make, sample)) / sample),
                                   lumora::host::property_list::kMaxValues /
                                       (values + lumora::host::property_list::kValuesPerElement));
  const auto made = records(make, estimate * 11 / 10);
  size_t low = estimate * 9 / 10;
  size_t high = made.size();
  while (low + 1 < high) {
    const size_t middle = (low + high) / 2;
    (saved(std::span(made).first(middle)) ? low : high) = middle;
  }
  return low;
}

void BM_HistoryCapacity(benchmark::State& state) {
  const auto& kind = kRecordKinds[state.range(0)];
  size_t count = 0;
  for (auto _ : state)
    count = recordsAtCap(kind.make);
  state.SetLabel(kind.name);
  state.counters["records_saved"] = static_cast<double>(count);
  state.counters["bytes_per_record"] =
      static_cast<double>(encodedSize(records(kind.make, count))) / static_cast<double>(count);
  state.counters["values_per_record"] =
      static_cast<double>(valuesIn(*lumora::host::PropertyListEncoder::encodeValue(kind.make(0))));
}
BENCHMARK(BM_HistoryCapacity)
    ->ArgName("kind")
    ->DenseRange(0, std::size(kRecordKinds) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

HistoryRecord requiredFieldsOnly(std::string id = "poi.1", std::string name = "Cafe") {
  return HistoryRecord(std::move(id), std::move(name), std::nullopt, std::nullopt, std::nullopt,
                       LumoraSearch::Coordinate{52.52, 13.4},
                       lumora::host::Date::fromSecondsSince1970(1'765'000'000),
                       HistoryRecord::HistoryType::result, LumoraSearch::SearchResultType::POI(),
                       std::nullopt, std::nullopt, std::nullopt,
                       LumoraSearch::SearchRequestOptions("caf", std::nullopt), std::nullopt);
}

// A record whose extra search words are 65,000 distinct short texts: the
// most memory a value read can take in a record (a node of a set each).
HistoryRecord manyWords() {
  auto record = requiredFieldsOnly();
  LumoraSearch::TextSet words;
  for (size_t i = 0; i < 65'000; ++i)
    words.insert("w" + std::to_string(i));
  record.setAdditionalTokens(std::move(words));
  return record;
}

// As many references to one record as the ceiling of values lets through.
uint32_t referencesWithinCeiling(const HistoryRecord& record) {
  const auto tree = lumora::host::PropertyListEncoder::encodeValue(record);
  return static_cast<uint32_t>((lumora::host::property_list::kMaxValues - 1) /
                               (valuesIn(*tree) + lumora::host::property_list::kValuesPerElement));
}

std::vector<uint8_t> referencesToOneRecord(const HistoryRecord& record, uint32_t references) {
  const auto one = lumora::host::PropertyListEncoder::encode(std::vector<HistoryRecord>{record});
  return lumora::host::test::repeatedElement(*one, references, kCap);
}

enum FileKind {
  kEmptyListOfManyObjects,
  kSharedRecord,
  kSharedRecordWithinCeiling,
  kSharedWordsWithinCeiling,
  kCollidingNumbers,
  kMostContainers,
  kDictionaryRoot,
  kSharedText,
  kDoubling,
  kFullAtCap,
  kPlistlib,
};

constexpr const char* kFileNames[] = {
    "empty list declaring 67M objects",
    "3M references to one record",
    "references to one record, within the ceiling",
    "references to one record of 65,000 words, within the ceiling",
    "2M containers colliding in a fixed hash",
    "8M containers, within the ceiling",
    "dictionary root of 10.45M entries",
    "a 1 MiB text in 63 records",
    "127 elements of 65,535 values, by doubling",
    "records at capacity",
    "records at capacity, by plistlib",
};

// The history file of `kind` at `path`.
void makeHistory(FileKind kind, const std::filesystem::path& path) {
  namespace crafted = lumora::host::test;
  using lumora::host::property_list::kMaxElementValues;
  switch (kind) {
    case kEmptyListOfManyObjects:
      return writeFile(path, crafted::emptyRootDeclaring(kCap - 9 - 32));
    case kSharedRecord:
      return writeFile(path, referencesToOneRecord(requiredFieldsOnly(), 3'000'000));
    case kSharedRecordWithinCeiling:
      return writeFile(path, referencesToOneRecord(requiredFieldsOnly(),
                                                   referencesWithinCeiling(requiredFieldsOnly())));
    case kSharedWordsWithinCeiling:
      return writeFile(path,
                       referencesToOneRecord(manyWords(), referencesWithinCeiling(manyWords())));
    case kCollidingNumbers: {
      const auto numbers = crafted::numbersCollidingInFixedHash(2'000'000, 32, 22);
      return writeFile(
          path, crafted::containersNumbered(numbers, numbers.back() + 1, kMaxElementValues - 1));
    }
    case kMostContainers: {
      constexpr size_t kGroups = 128;
      const size_t count = lumora::host::property_list::kMaxValues - 1 -
                           kGroups * (1 + lumora::host::property_list::kValuesPerElement);
      std::vector<uint32_t> numbers(count);
      for (size_t i = 0; i < count; ++i)
        numbers[i] = static_cast<uint32_t>(kGroups + 1 + i);
      return writeFile(path, crafted::containersNumbered(numbers, numbers.back() + 1,
                                                         (count + kGroups - 1) / kGroups));
    }
    case kDictionaryRoot:
      return writeFile(path, crafted::dictionaryOfOneEntryRepeated(10'450'000));
    case kSharedText: {
      // The writer stores the equal names once.
      std::vector<HistoryRecord> many;
      const std::string name((1 << 20) - 64, 'n');
      for (size_t i = 0; i < 63; ++i)
        many.push_back(requiredFieldsOnly("poi." + std::to_string(i), name));
      return writeFile(path, encoded(many));
    }
    case kDoubling:
      return writeFile(path, crafted::doublingElements(127, 15));
    case kFullAtCap:
      return writeFile(
          path, *lumora::host::PropertyListEncoder::encode(
                    records(benchdata::historyRecord, recordsAtCap(benchdata::historyRecord))));
    case kPlistlib: {
      const auto templatePath = path.parent_path() / "template.bplist";
      writeFile(templatePath, *lumora::host::PropertyListEncoder::encode(
                                  std::vector{benchdata::historyRecord(0)}));
      const std::string command =
          std::string("python3 ") + LUMORA_PLISTLIB_HISTORY + " " + templatePath.string() + " " +
          std::to_string(recordsAtCap(benchdata::historyRecord)) + " " + path.string();
      if (std::system(command.c_str()) != 0) std::filesystem::remove(path);
      std::filesystem::remove(templatePath);
      return;
    }
  }
}

void BM_HistoryOpenAtCap(benchmark::State& state) {
  char pattern[] = "/tmp/lumora-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder));
  const auto file = LumoraSearch::recordFileUrl("historyrecords.bplist");
  makeHistory(static_cast<FileKind>(state.range(0)), file->path());
  state.SetLabel(kFileNames[state.range(0)]);
  const auto fileBytes = std::filesystem::exists(file->path())
                             ? static_cast<double>(std::filesystem::file_size(file->path()))
                             : 0.0;
  double peakMib = 0;
  size_t kept = 0;
  size_t resaved = 0;
  // What making the file freed goes back to the system: the peak is the
  // read's alone.
  ::malloc_trim(0);
  const double beforeMib = static_cast<double>(lumora::test::statusKb("VmRSS:")) / 1024;
  for (auto _ : state) {
    LumoraSearch::HistoryProvider provider;
    lumora::test::resetPeakResident();
    // Reads the file and copies nothing out.
    provider.deleteRecord("");
    state.PauseTiming();
    peakMib = static_cast<double>(lumora::test::statusKb("VmHWM:")) / 1024;
    std::vector<HistoryRecord> held;
    for (auto& [id, record] : provider.recordsMap())
      held.push_back(std::move(record));
    kept = held.size();
    resaved = encodedSize(held);
    state.ResumeTiming();
  }
  state.counters["file_MiB"] = fileBytes / (1 << 20);
  state.counters["rss_before_MiB"] = beforeMib;
  state.counters["peak_rss_MiB"] = peakMib;
  state.counters["records_kept"] = static_cast<double>(kept);
  state.counters["saved_back_MiB"] = static_cast<double>(resaved) / (1 << 20);
  lumora::host::FileManager::replaceDefault(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryOpenAtCap)
    ->ArgName("file")
    ->DenseRange(kEmptyListOfManyObjects, kPlistlib)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

double cpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A folder of its own as the records folder, for one benchmark.
class RecordsFolder {
 public:
  RecordsFolder() {
    char pattern[] = "/tmp/lumora-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    lumora::host::FileManager::replaceDefault(std::make_shared<lumora::host::FileManager>(folder_));
  }
  ~RecordsFolder() {
    lumora::host::FileManager::replaceDefault(nullptr);
    std::filesystem::remove_all(folder_);
  }
  RecordsFolder(const RecordsFolder&) = delete;
  RecordsFolder& operator=(const RecordsFolder&) = delete;

  std::filesystem::path file(const std::string& name) const {
    return LumoraSearch::recordFileUrl(name)->path();
  }

 private:
  std::filesystem::path folder_;
};

// Python's plistlib on the same file: the CPU seconds of its load and of
// its binary dump; nothing when python3 cannot be run.
std::optional<std::pair<double, double>> plistlibCost(const std::filesystem::path& file) {
  const std::string command = std::string("python3 ") + LUMORA_PLISTLIB_COST + " " + file.string() +
                              " " + file.string() + ".plistlib";
  FILE* output = ::popen(command.c_str(), "r");
  if (!output) return std::nullopt;
  double load = 0;
  double dump = 0;
  const bool read = std::fscanf(output, "%lf %lf", &load, &dump) == 2;
  if (::pclose(output) != 0 || !read) return std::nullopt;
  std::filesystem::remove(file.string() + ".plistlib");
  return std::pair(load, dump);
}

// 20,000 history records of each ordinary shape, our own file: a process's
// read (a provider's first use and its end) and a save of the whole
// history after one change, in CPU seconds beside plistlib's load and
// binary dump of the same file, and the peak resident size of a read and
// one save. Run on one core (taskset) to compare with plistlib.
void BM_HistoryBesidePlistlib(benchmark::State& state) {
  const auto shape = LumoraSearch::test::kHistoryShapes[state.range(0)];
  constexpr size_t kRecords = 20'000;
  const RecordsFolder folder;
  const auto path = folder.file("historyrecords.bplist");
  {
    std::vector<HistoryRecord> made;
    for (size_t i = 0; i < kRecords; ++i)
      made.push_back(LumoraSearch::test::shapedHistoryRecord(shape, i));
    writeFile(path, encoded(made));
  }
  state.SetLabel(LumoraSearch::test::shapeName(shape));
  const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
  double readSeconds = 0;
  double saveSeconds = 0;
  double peakMib = 0;
  for (auto _ : state) {
    double started = cpuSeconds();
    {
      LumoraSearch::HistoryProvider provider;
      provider.deleteRecord("");
    }
    readSeconds = cpuSeconds() - started;
    ::malloc_trim(0);
    lumora::test::resetPeakResident();
    LumoraSearch::HistoryProvider provider;
    provider.deleteRecord("");
    auto changed = LumoraSearch::test::shapedHistoryRecord(shape, 0);
    changed.setIconName("changed");
    started = cpuSeconds();
    provider.update(changed);
    if (!provider.flush()) state.SkipWithError("the save failed");
    saveSeconds = cpuSeconds() - started;
    peakMib = static_cast<double>(lumora::test::statusKb("VmHWM:")) / 1024;
  }
  state.counters["file_MiB"] = fileBytes / (1 << 20);
  state.counters["read_cpu_s"] = readSeconds;
  state.counters["save_cpu_s"] = saveSeconds;
  state.counters["peak_rss_MiB"] = peakMib;
  if (const auto python = plistlibCost(path)) {
    state.counters["plistlib_load_cpu_s"] = python->first;
    state.counters["plistlib_dump_cpu_s"] = python->second;
  }
}
BENCHMARK(BM_HistoryBesidePlistlib)
    ->ArgName("shape")
    ->DenseRange(0, std::size(LumoraSearch::test::kHistoryShapes) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Files our own writer writes that cost the most to hold, each record of
// its own id: 127 records sharing one list of 65,000 distinct words; 127
// records with 32,700-entry metadata maps; 254,200 minimal favorites; and
// distinct words up to the size cap, 65,000 a record (69 records).
enum HeavyFile { kSharedWords, kLargeMaps, kMinimalFavorites, kDistinctWords };
constexpr const char* kHeavyFileNames[] = {
    "127 records sharing 65,000 words",
    "127 records of 32,700-entry metadata maps",
    "254,200 minimal favorites",
    "69 records of 65,000 distinct words",
};

std::vector<HistoryRecord> heavyHistory(HeavyFile kind) {
  std::vector<HistoryRecord> made;
  LumoraSearch::TextSet words;
  for (size_t i = 0; kind == kSharedWords && i < 65'000; ++i)
    words.insert("w" + std::to_string(i));
  LumoraSearch::SearchResultMetadata metadata;
  for (size_t i = 0; kind == kLargeMaps && i < 32'700; ++i)
    metadata.data.emplace("k" + std::to_string(i), "k" + std::to_string(i));
  for (size_t i = 0; i < (kind == kDistinctWords ? 69 : 127); ++i) {
    auto record = requiredFieldsOnly("poi." + std::to_string(i));
    if (kind == kSharedWords) record.setAdditionalTokens(words);
    if (kind == kDistinctWords) {
      LumoraSearch::TextSet own;
      for (size_t w = 0; w < 65'000; ++w)
        own.insert(std::to_string(i * 65'000 + w));
      record.setAdditionalTokens(std::move(own));
    }
    if (kind == kLargeMaps) {
      metadata.data["record"] = std::to_string(i);
      record.setMetadata(metadata);
    }
    made.push_back(std::move(record));
  }
  return made;
}

// With an id of the form a new favorite is given: a UUID's text.
LumoraSearch::FavoriteRecord minimalFavorite(size_t index) {
  char id[37];
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", index);
  return LumoraSearch::FavoriteRecord(
      id, "F", std::nullopt, LumoraSearch::Coordinate{52.52, 13.4}, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, std::nullopt, LumoraSearch::SearchResultType::POI(),
      LumoraSearch::SearchRequestOptions("caf", std::nullopt), std::nullopt);
}

// CPU seconds of a read, of taking every record (`recordsMap()`) and of a
// save after one change; the records held.
struct ReadUseAndSave {
  double read = 0;
  double use = 0;
  double save = 0;
  size_t held = 0;
};

template <typename Provider, typename Record>
ReadUseAndSave readUseAndSave(const Record& changed, benchmark::State& state) {
  ReadUseAndSave cost;
  double started = cpuSeconds();
  Provider provider;
  provider.deleteRecord("");
  cost.read = cpuSeconds() - started;
  started = cpuSeconds();
  cost.held = provider.recordsMap().size();
  cost.use = cpuSeconds() - started;
  started = cpuSeconds();
  provider.update(changed);
  if (!provider.flush()) state.SkipWithError("the save failed");
  cost.save = cpuSeconds() - started;
  return cost;
}

void BM_HeavyFileReadUseAndSave(benchmark::State& state) {
  const auto kind = static_cast<HeavyFile>(state.range(0));
  const RecordsFolder folder;
  const auto path =
      folder.file(kind == kMinimalFavorites ? "favoriterecords.bplist" : "historyrecords.bplist");
  if (kind == kMinimalFavorites) {
    std::vector<LumoraSearch::FavoriteRecord> made;
    for (size_t i = 0; i < 254'200; ++i)
      made.push_back(minimalFavorite(i));
    writeFile(path, *lumora::host::PropertyListEncoder::encode(made));
  } else {
    writeFile(path, encoded(heavyHistory(kind)));
  }
  state.SetLabel(kHeavyFileNames[kind]);
  const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
  ::malloc_trim(0);
  lumora::test::resetPeakResident();
  ReadUseAndSave cost;
  for (auto _ : state) {
    cost = kind == kMinimalFavorites
               ? readUseAndSave<LumoraSearch::FavoritesProvider>(minimalFavorite(0), state)
               : readUseAndSave<LumoraSearch::HistoryProvider>(requiredFieldsOnly("poi.0"), state);
  }
  state.counters["file_MiB"] = fileBytes / (1 << 20);
  state.counters["read_cpu_s"] = cost.read;
  state.counters["use_cpu_s"] = cost.use;
  state.counters["save_cpu_s"] = cost.save;
  state.counters["peak_rss_MiB"] = static_cast<double>(lumora::test::statusKb("VmHWM:")) / 1024;
  state.counters["records_held"] = static_cast<double>(cost.held);
}
BENCHMARK(BM_HeavyFileReadUseAndSave)
    ->ArgName("file")
    ->DenseRange(kSharedWords, kDistinctWords)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
