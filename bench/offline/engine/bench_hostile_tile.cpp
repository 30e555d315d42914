// One keystroke over tiles a damaged or hostile download could hold: a parent
// chain of places all of one name, and places whose boxes all cover a whole
// address grid. Reports the first keystroke on freshly opened tiles and a
// later one of the same text, medians in wall and in thread CPU time (which
// other processes on a busy machine do not inflate), and the most heap either
// held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/offline/engine/keystroke_timer.hpp"
#include "bench/support/peak_heap.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "lumora/offline/engine/forward/search_places.hpp"
#include "tests/offline/engine/support/hostile_tiles.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

constexpr uint64_t kLimit = 20;  // results per kind, as an autocompletion list shows
const kvist::Rect kViewport{10.4, 50.4, 10.6, 50.6};

enum Shape : int64_t { kParentChain = 0, kWholeGridBoxes = 1 };

struct Files {
  Files(Shape shape, uint32_t places)
      : boundaries(testsupport::BoundaryTileBytes(shape == kParentChain
                                                      ? enginetest::ParentChain(places)
                                                      : enginetest::WholeGridBoxes(places)),
                   "XX.boundaries"),
        addresses(enginetest::Tiles::Build(enginetest::GridPoints()), "XX.addresses") {}

  testsupport::TempFile boundaries;
  testsupport::TempFile addresses;
};

void BM_HostileTile(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const auto places = static_cast<uint32_t>(state.range(1));
  const Files files(shape, places);
  const std::string query = shape == kParentChain ? "alpha alpha " : "main street alpha";
  std::vector<double> firstMs, laterMs, firstCpuMs, laterCpuMs;
  double peakMiB = 0;
  size_t results = 0;
  for (auto _ : state) {
    auto boundaries = std::make_shared<search::AdmBoundariesContext>(files.boundaries.Fd(),
                                                                     files.boundaries.Path());
    search::SearchContextAddr context(boundaries, files.addresses.Fd(), files.addresses.Path());
    search::SearchAddr addressSearch(context);
    search::SearchPlaces placeSearch(*boundaries);
    auto keystroke = [&](std::vector<double>& wall, std::vector<double>& cpu) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = benchdata::ThreadCpuMicros();
      const auto& found = addressSearch({kViewport, query, kLimit});
      results = found.pois.size() + found.streets.size() + found.places.size() +
                placeSearch({kViewport, query, kLimit}).places.size();
      cpu.push_back((benchdata::ThreadCpuMicros() - cpuStart) / 1000);
      wall.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    };
    benchdata::ResetPeakHeap();
    keystroke(firstMs, firstCpuMs);
    keystroke(laterMs, laterCpuMs);
    peakMiB = std::max(peakMiB, static_cast<double>(benchdata::PeakHeapGrowth()) / (1 << 20));
  }
  state.counters["first_ms"] = benchdata::Median(firstMs);
  state.counters["later_ms"] = benchdata::Median(laterMs);
  state.counters["first_cpu_ms"] = benchdata::Median(firstCpuMs);
  state.counters["later_cpu_ms"] = benchdata::Median(laterCpuMs);
  state.counters["peak_heap_mib"] = peakMiB;
  state.counters["results"] = static_cast<double>(results);
}
BENCHMARK(BM_HostileTile)
    ->ArgNames({"wholeGridBoxes", "places"})
    ->Args({kParentChain, 500})
    ->Args({kParentChain, 2000})
    ->Args({kParentChain, 20000})
    ->Args({kWholeGridBoxes, 100})
    ->Args({kWholeGridBoxes, 800})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
