// A region package of large tiles loaded through the public tile store, from
// a folder (sparse files) and from a loopback server: the load's time and how
// far the process's peak resident size rises above where it stood before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "lumora/api/engines/search_tile_store.hpp"
#include "lumora/api/engines/tile_region_load_options_builder.hpp"
#include "lumora/platform/common/bindings/region_package.hpp"
#include "lumora/platform/common/bindings/tile_store_layout.hpp"
#include "lumora/platform/common/util.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/process_memory.hpp"

namespace {

namespace fs = std::filesystem;
namespace bindings = lumora::common::bindings;

// range(0): 0 from a folder, 1 over HTTP; range(1): tiles; range(2): megabytes a tile.
void BM_RegionPackageLoad(benchmark::State& state) {
  const bool overHttp = state.range(0) == 1;
  const auto tiles = static_cast<uint32_t>(state.range(1));
  // Megabytes become bytes by the shift: the 200 of each run gives 200 << 20 = 209,715,200 bytes a
  // tile.
  const auto tileBytes = static_cast<size_t>(state.range(2)) << 20;
  // A fresh UUID in the folder name keeps runs from sharing a package or store, and removing root
  // at the end takes both the package and the store with it.
  const fs::path root =
      fs::temp_directory_path() / ("lumora-bench-package-" + lumora::common::util::generateUUID());
  const fs::path package = root / "package";
  fs::create_directories(package);
  std::string list;
  const lumora::common::TileVariant variant{2, "places", "1"};
  for (uint32_t i = 0; i < tiles; ++i) {
    const auto name = bindings::tileFileName(variant, {6, 0, i});
    list += name + "\n";
    // Each tile is created empty and then only resized, so on file systems with sparse files no
    // tile bytes are written to disk.
    std::ofstream(package / name).close();
    fs::resize_file(package / name, tileBytes);
  }
  // The list names every tile, one per line, and the server below hands out this same text.
  std::ofstream(package / bindings::kRegionPackageList) << list;
  lumora::test::LoopbackServer server([&](const httplib::Request& request,
                                          httplib::Response& response) {
    if (request.path.ends_with(std::string(bindings::kRegionPackageList)))
      return response.set_content(list, "text/plain");
    // Any request not for the list gets a body of tileBytes zero bytes, whatever tile it names.
    response.set_content_provider(
        tileBytes, "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
          static const std::string zeros(1 << 16, '\0');
          // The minimum stops the last write at tileBytes; 200 MiB is exactly 3,200 writes of 64
          // KiB.
          return sink.write(zeros.data(), std::min(zeros.size(), tileBytes - offset));
        });
  });
  auto options = *LumoraSearch::buildTileRegionLoadOptions({}, {}, {}, false, {}, {});
  options.source = overHttp ? server.url("/package") : package.string();
  const auto store = std::make_shared<LumoraSearch::SearchTileStore>("token", root / "store");

  uint64_t growthKb = 0;
  for (auto _ : state) {
    // Without the reset, VmHWM could hold a peak reached while the package was being made.
    if (!lumora::test::resetPeakResident())
      state.SkipWithError("the peak resident size cannot be reset");
    const uint64_t before = lumora::test::statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    std::promise<LumoraSearch::SearchTileStore::RegionResult> done;
    store->loadTileRegion("region", options, {}, [&](auto result) { done.set_value(result); });
    // Blocking on the future keeps the load's callback from outliving the promise it fills.
    const auto result = done.get_future().get();
    // UseManualTime makes this the reported time, so the setup above is not counted.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!result) state.SkipWithError(result.error().message.c_str());
    growthKb = std::max(growthKb, lumora::test::statusKb("VmHWM:") - before);
  }
  // Eight tiles of 200 MB give 1,600.
  state.counters["package_MB"] = static_cast<double>(tiles * (tileBytes >> 20));
  state.counters["peak_rss_growth_MB"] = static_cast<double>(growthKb) / 1024;
  fs::remove_all(root);
}
BENCHMARK(BM_RegionPackageLoad)
    ->ArgNames({"http", "tiles", "tileMB"})
    ->Args({0, 8, 200})
    ->Args({1, 8, 200})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
