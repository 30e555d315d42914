// Reading crafted property lists: an array of N one-byte references to one
// text, a file of about N bytes. The time grows with N, as with the file's
// size, and not with its square.
#include <benchmark/benchmark.h>

#include "lumora/platform/host/property_list_serialization.hpp"
#include "tests/platform/host/crafted_property_lists.hpp"

namespace {

void BM_ReadManyReferences(benchmark::State& state) {
  const auto bytes =
      lumora::host::test::referencesToOneText(static_cast<uint32_t>(state.range(0)), "Berlin");
  for (auto _ : state) {
    auto read = lumora::host::property_list::readBinary(bytes);
    if (!read) state.SkipWithError("not read");
    benchmark::DoNotOptimize(read);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadManyReferences)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
