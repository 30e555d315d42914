// One boundary context shared by the tasks of several tiles on several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "tests/offline/engine/context/boundary_fixture.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using search::Type;

// Enough places that the readers' page caches and the region cache keep evicting.
testsupport::BoundaryTileSpec ManyPlaces() {
  // 3000 places on a 60 by 50 grid, 0.0165 by 0.0196 degrees apart, each a 16-point ring of radii
  // 0.007 and 0.008, so neighbouring rings do not overlap.
  testsupport::BoundaryTileSpec spec{
      fixture::Meta(), {}, testsupport::GeoIndexKind::Trie, 3, enginekeys::EnginePlaceNameWords()};
  for (uint32_t i = 0; i < 3000; ++i) {
    const testsupport::XY c{10.01 + (i % 60) * 0.0165, 50.01 + (i / 60) * 0.0196};
    testsupport::Polygon ring{0, {}};
    for (int k = 0; k < 16; ++k) {
      ring.points.push_back(
          {c.x + 0.007 * std::cos(k * M_PI / 8), c.y + 0.008 * std::sin(k * M_PI / 8)});
    }
    // Every seventh place has no parent and each other place points to the one before it, so
    // parent chains are at most seven long.
    spec.places.push_back(
        {"place", i % 7 == 0 ? testsupport::kNoParent : i - 1, 1 + i % 3, 2, c, {ring}});
  }
  return spec;
}

TEST(SharedBoundaryContext, ThreadsGetTheAnswersOfOneThread) {
  testsupport::TempFile file(testsupport::BoundaryTileBytes(ManyPlaces()));
  const search::AdmBoundariesContext ctx(file.Fd(), "t");
  std::vector<kvist::Point> points;
  for (int i = 0; i < 200; ++i)
    points.push_back({10.01 + 0.0049 * i, 50.98 - 0.0047 * i});
  // The answers of a single thread are the reference each worker must match.
  std::vector<uint32_t> want;
  for (const auto& p : points)
    want.push_back(ctx.GetRankedPlace(p));

  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Ids are i * 15 + t, at most 199 * 15 + 3 = 2988, under the 3000 places; each thread counts
    // only into its own slot of mismatches.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < points.size(); ++i) {
          if (ctx.GetRankedPlace(points[i]) != want[i]) ++mismatches[t];
          search::SearchResult::Item item;
          item.id = static_cast<uint32_t>(i * 15 + t);
          item.place = item.id / 2;
          ctx.GetParents(Type::Place, item);
          ctx.GetCenter(Type::Place, item.id);
          ctx.GetRegion(item.id);
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
