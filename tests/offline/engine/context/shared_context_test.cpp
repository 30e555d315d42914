// One boundary context shared by the tasks of several tiles on several threads.
#include <gtest/gtest.h>

#include <thread>

#include "offline/engine/context/adm_boundaries_context.hpp"
#include "tests/offline/engine/context/boundary_fixture.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using search::Type;

TEST(SharedBoundaryContext, ThreadsGetTheAnswersOfOneThread) {
  testsupport::TempFile file(testsupport::BoundaryTileBytes(
      fixture::Tile(fixture::Identity(), testsupport::GeoIndexKind::Trie)));
  const search::AdmBoundariesContext ctx(file.Fd(), "t");
  std::vector<kvist::Point> points;
  for (int i = 0; i < 40; ++i)
    points.push_back({10.02 + 0.024 * i, 50.9 - 0.021 * i});
  std::vector<uint32_t> want;
  for (const auto& p : points)
    want.push_back(ctx.GetRankedPlace(p));

  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < points.size(); ++i) {
          if (ctx.GetRankedPlace(points[i]) != want[i]) ++mismatches[t];
          search::SearchResult::Item item;
          item.id = static_cast<uint32_t>(i % fixture::kPlaceCount);
          item.place = fixture::kCounty;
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
