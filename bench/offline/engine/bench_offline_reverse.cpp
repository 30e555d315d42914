// The place at random points of a boundary tile of 5,000 places: the
// context's indexed lookup (with the tile's reverse geocoding, which finds no
// address in a boundary tile) against testing every polygon of the tile, read
// from the tile as a lookup without the geo index must, and against the same
// test over polygons already decoded in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "lumora/offline/engine/reverse/reverse_geocoding.hpp"
#include "tools/engine_keys/engine_key_rules.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using namespace testsupport;

// With 7 by 7 regions of 10 by 10 towns each, the tile holds 1 country, 49 regions and 4,900 towns
// (4,950 places), and the ward loop below fills it up to 5,000.
constexpr int kRegionsPerSide = 7;
constexpr int kTownsPerSide = 10;
constexpr double kMinX = 20, kMinY = 40, kSide = 10;

// A jittered ring of `corners` points around the centre, inside the box of half-size r.
Polygon Blob(std::mt19937& rng, XY c, double r, int corners) {
  // Each corner lies between three quarters of r and r from the centre, so the ring stays inside
  // the box of half-size r around c.
  std::uniform_real_distribution<double> jitter(0.75, 1.0);
  Polygon p{0, {}};
  for (int k = 0; k < corners; ++k) {
    const double a = 2 * M_PI * k / corners;
    const double d = r * jitter(rng);
    p.points.push_back({c.x + d * std::cos(a), c.y + d * std::sin(a)});
  }
  return p;
}

BoundaryTileSpec FivethousandPlaces(GeoIndexKind kind) {
  std::mt19937 rng(5);
  BoundaryTileSpec spec{{kMinY, kMinX, kMinY + kSide, kMinX + kSide, 0.01, 30, 30, {}, "BN"},
                        {},
                        kind,
                        4,
                        enginekeys::EnginePlaceNameWords()};
  auto& places = spec.places;
  const XY middle{kMinX + kSide / 2, kMinY + kSide / 2};
  // The country comes first, so it has id 0: the regions and wards name 0 as their parent. Its
  // radius is half the side, so its ring covers most of the square.
  places.push_back({"Country", kNoParent, 1, 16, middle, {Blob(rng, middle, kSide / 2, 64)}});
  const double regionSide = kSide / kRegionsPerSide, townSide = regionSide / kTownsPerSide;
  for (int rx = 0; rx < kRegionsPerSide; ++rx) {
    for (int ry = 0; ry < kRegionsPerSide; ++ry) {
      const XY rc{kMinX + (rx + 0.5) * regionSide, kMinY + (ry + 0.5) * regionSide};
      // The region's id is taken before it is pushed, so that its towns can name it as their
      // parent.
      const auto region = static_cast<uint32_t>(places.size());
      places.push_back({"Region", 0, 2, 8, rc, {Blob(rng, rc, regionSide / 2, 32)}});
      for (int tx = 0; tx < kTownsPerSide; ++tx) {
        for (int ty = 0; ty < kTownsPerSide; ++ty) {
          const XY tc{rc.x - regionSide / 2 + (tx + 0.5) * townSide,
                      rc.y - regionSide / 2 + (ty + 0.5) * townSide};
          // Every 100th town is an unranked district holder: the scan must skip it too.
          const uint32_t rank = (tx * kTownsPerSide + ty) % 100 == 7 ? 0 : 3;
          places.push_back({"Town", region, rank, 2, tc, {Blob(rng, tc, townSide / 2, 16)}});
        }
      }
    }
  }
  // The 50 wards are unranked and tiny. They sit on the line at 3.7 units above kMinY, with x
  // stepping by a 97th of the side (place 4,950 gives 4,950 % 97 = 3).
  while (places.size() < 5000) {
    const XY c{kMinX + kSide * (places.size() % 97) / 97.0, kMinY + kSide * 0.37};
    places.push_back({"Ward", 0, 0, 1, c, {Blob(rng, c, 0.01, 8)}});
  }
  return spec;
}

struct Tile {
  std::unique_ptr<TempFile> file;
  std::unique_ptr<search::AdmBoundariesContext> context;
  std::vector<kvist::Point> points;
  std::vector<std::shared_ptr<const kvist::geom::MultiRegion>> regions;  // decoded once
  std::vector<uint32_t> depth;                                           // of each place
};

// The answer by testing every polygon: the deepest ranked place holding the point.
template <class RegionOf>
uint32_t ScanPlace(const Tile& t, const kvist::Point& p, RegionOf&& regionOf) {
  // Unranked places are skipped. So is any place no deeper than the current best, which means the
  // first id found wins a tie in depth. Within a place, the first polygon holding the point
  // decides: the place becomes the answer only if that polygon's Kind has its low bit clear.
  uint32_t best = search::kNoId;
  for (uint32_t id = 0; id < t.depth.size(); ++id) {
    if (t.context->GetPlaceRank(id) == 0) continue;
    if (best != search::kNoId && t.depth[id] <= t.depth[best]) continue;
    for (const auto& polygon : *regionOf(id)) {
      if (!polygon.Contains(p)) continue;
      if ((polygon.Kind() & 1) == 0) best = id;
      break;
    }
  }
  return best;
}

uint32_t ScanTile(const Tile& t, const kvist::Point& p) {
  // The tile scan fetches each place's region from the context on every call. The decoded scan
  // reads the regions gathered once by MakeTile.
  return ScanPlace(t, p, [&](uint32_t id) { return t.context->GetRegion(id); });
}

uint32_t ScanDecoded(const Tile& t, const kvist::Point& p) {
  return ScanPlace(t, p, [&](uint32_t id) { return t.regions[id].get(); });
}

Tile MakeTile(GeoIndexKind kind) {
  Tile t;
  t.file = std::make_unique<TempFile>(BoundaryTileBytes(FivethousandPlaces(kind)));
  t.context = std::make_unique<search::AdmBoundariesContext>(t.file->Fd(), "4-8-5");
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> x(kMinX, kMinX + kSide), y(kMinY, kMinY + kSide);
  // The 4,096 query points are uniform over the whole square and fixed by seed 9, so every run
  // asks the same points.
  for (int i = 0; i < 4096; ++i)
    t.points.push_back({x(rng), y(rng)});
  for (uint32_t id = 0; id < t.context->PlacesCount(); ++id) {
    t.regions.push_back(t.context->GetRegion(id));
    uint32_t d = 0;
    // The depth counts parents up to the root, stopping at 64 so that a parent loop cannot run
    // forever. A town has depth 2: its region, then the country.
    for (uint32_t p = t.context->GetParentPlace(id); p != search::kNoId && d < 64;
         p = t.context->GetParentPlace(p)) {
      ++d;
    }
    t.depth.push_back(d);
  }
  // Before any timing, both scans must agree with the indexed lookup, or the process aborts. The
  // tile-reading scan is checked on the first 64 points only.
  for (size_t i = 0; i < t.points.size(); ++i) {
    const uint32_t want = t.context->GetRankedPlace(t.points[i]);
    if (ScanDecoded(t, t.points[i]) != want) std::abort();
    if (i < 64 && ScanTile(t, t.points[i]) != want) std::abort();
  }
  return t;
}

const Tile& Fixture(GeoIndexKind kind) {
  // The trie tile is built on the first call of either kind; the interval tile is built only when
  // it is first asked for.
  static const Tile trie = MakeTile(GeoIndexKind::Trie);
  if (kind == GeoIndexKind::Trie) return trie;
  static const Tile interval = MakeTile(GeoIndexKind::Interval);
  return interval;
}

// Argument: the geo index kind, 0 trie, 1 interval.
void BM_OfflineReverse(benchmark::State& state) {
  const Tile& t = Fixture(state.range(0) == 0 ? GeoIndexKind::Trie : GeoIndexKind::Interval);
  search::ReverseGeocoding reverse(*t.context);
  size_t i = 0;
  for (auto _ : state) {
    const kvist::Point& p = t.points[i++ % t.points.size()];
    // Each iteration times the reverse geocoding and the ranked-place lookup together.
    benchmark::DoNotOptimize(reverse.Find({p, 1000, 10}));
    const uint32_t place = t.context->GetRankedPlace(p);
    benchmark::DoNotOptimize(place);
  }
}
BENCHMARK(BM_OfflineReverse)->ArgName("interval")->Arg(0)->Arg(1);

void BM_ReverseScan(benchmark::State& state) {
  const Tile& t = Fixture(GeoIndexKind::Trie);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanTile(t, t.points[i++ % t.points.size()]));
  }
}
BENCHMARK(BM_ReverseScan);

void BM_ReverseScanDecoded(benchmark::State& state) {
  const Tile& t = Fixture(GeoIndexKind::Trie);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScanDecoded(t, t.points[i++ % t.points.size()]));
  }
}
BENCHMARK(BM_ReverseScanDecoded);

}  // namespace

BENCHMARK_MAIN();
