// Attaching a region to an offline search front: one boundary tile and fifty
// address tiles under it, each opened from its file and turned into a worker;
// and the resident memory the attached region holds.
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lumora/offline/engine/front/search_offline.hpp"
#include "lumora/platform/common/util.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

namespace fs = std::filesystem;
using lumora::common::SharedTileData;
using lumora::common::TileCoord;

constexpr int kAddressTiles = 50;
constexpr int kPointsPerTile = 400;

// Resident set size of this process in kilobytes.
double residentKb() {
  // Reads the Linux status file token by token. It returns the number after "VmRSS:", in
  // kilobytes, or 0 if that key is missing.
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

SharedTileData fileData(const fs::path& path, const testsupport::Bytes& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the file is reopened read-only below.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return std::make_shared<const lumora::common::TileStoreData>(
      std::in_place_type<lumora::common::TileStoreDataFile>,
      lumora::common::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
}

class RegionFiles {
 public:
  RegionFiles()
      : folder_(fs::temp_directory_path() /
                ("lumora-attach-" + lumora::common::util::generateUUID())) {
    fs::create_directories(folder_);
    // The boundary tile is at level 5. The address tiles are at level 8, laid out 8 to a row: tile
    // 49 is {8, 1, 6}.
    tiles_[{5, 0, 0}] =
        fileData(folder_ / "boundary", testsupport::BoundaryTileBytes(enginetest::Boundaries()));
    std::vector<testsupport::AddressPoint> points;
    for (int i = 0; i < kPointsPerTile; ++i) {
      // Points form 40 columns by 10 rows. For example, i = 399 lands at 10.946, 50.82 with
      // "Street 29", house number 40 and postcode 10049.
      points.push_back({{10.01 + (i % 40) * 0.024, 50.01 + (i / 40) * 0.09},
                        std::nullopt,
                        "Street " + std::to_string(i % 37),
                        std::to_string(1 + i % 120),
                        std::to_string(10000 + i % 50)});
    }
    // One address tile is built once, and its bytes are written to all 50 files.
    const auto address = enginetest::Tiles::Build(enginetest::AddressTile(points));
    for (int i = 0; i < kAddressTiles; ++i) {
      const TileCoord tile{8, static_cast<uint32_t>(i % 8), static_cast<uint32_t>(i / 8)};
      tiles_[tile] = fileData(folder_ / std::to_string(i), address);
    }
  }
  // The tile data are dropped before the folder and its files are removed.
  ~RegionFiles() {
    tiles_.clear();
    fs::remove_all(folder_);
  }
  const lumora::search::VariantTiles& tiles() const { return tiles_; }

 private:
  fs::path folder_;
  lumora::search::VariantTiles tiles_;
};

void BM_RegionAttach(benchmark::State& state) {
  RegionFiles files;
  double residentBefore = 0;
  double residentAttached = 0;
  for (auto _ : state) {
    // Only addOrUpdateRegion is timed. Building the front, reading the resident size, the checks
    // and tearing the front down all happen while timing is paused.
    state.PauseTiming();
    auto front = std::make_unique<lumora::search::SearchOffline>("places", "1", nullptr);
    residentBefore = residentKb();
    state.ResumeTiming();
    auto errors = front->addOrUpdateRegion("region", files.tiles());
    benchmark::DoNotOptimize(errors);
    state.PauseTiming();
    if (!errors.empty()) state.SkipWithError(errors.front().second.c_str());
    if (front->workerCount() != kAddressTiles) state.SkipWithError("not every tile got a worker");
    // The counter keeps the last iteration's growth, measured from the front's creation to after
    // the attach.
    residentAttached = residentKb() - residentBefore;
    front.reset();
    state.ResumeTiming();
  }
  state.counters["resident_kb_per_region"] = residentAttached;
  // The 50 address tiles plus the one boundary tile.
  state.counters["tiles"] = kAddressTiles + 1;
}
BENCHMARK(BM_RegionAttach)->Unit(benchmark::kMillisecond);

}  // namespace
