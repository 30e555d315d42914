/*
 * Checks the decoding side of region boundaries: the point coder that maps coordinates onto a bit
 * grid, the delta decoder that rebuilds polygons from records, point-in-polygon tests on Region,
 * and BoundariesHolder opening a whole section family. Hand-built records pin the exact byte
 * layout, random polygons are compared with a brute-force even-odd test, and a written family is
 * read back within one coordinate step. Missing sections must raise the container's tag exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lumora/offline/storage/regions/boundaries_holder.hpp"
#include "tools/index_writer/region_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using kvist::Point;
using kvist::PointU;
using kvist::coding::PointCoder;
using testsupport::ContainerWriter;
using testsupport::TempFile;

TEST(PointCoder, CornersAndPrediction) {
  // With 8 bits across x 10..12 and 3 bits across y 20..21, the far corner maps to 2^8 = 256 and
  // 2^3 = 8, not to 255 and 7.
  const PointCoder coder({{10, 20, 12, 21}, 8, 3});
  EXPECT_EQ(coder.Encode({10, 20}), (PointU{0, 0}));
  EXPECT_EQ(coder.Encode({12, 21}), (PointU{256, 8}));
  EXPECT_EQ(coder.Decode({0, 0}), (Point{10, 20}));
  const Point max{8, 8};
  EXPECT_EQ(kvist::coding::PredictPointInPolyline({100, 100}, {10, 10}, {4, 20}), (PointU{13, 5}));
  // The prediction stays within 0..max: here it is held at 0, and in the next case at max 8.
  EXPECT_EQ(kvist::coding::PredictPointInPolyline(max, {1, 1}, {5, 5}), (PointU{0, 0}));
  EXPECT_EQ(kvist::coding::PredictPointInPolyline(max, {8, 8}, {6, 6}), (PointU{8, 8}));
}

TEST(RegionsDecoder, DeltasAreInterleavedZigzagPairs) {
  using kvist::cont::impl::RegionsDecoder;
  // Delta bits interleave the axes, even bits for x and odd bits for y, each read as zigzag: 1 is
  // x code 1, that is -1; 2 is y code 1, that is -1; 4, binary 100, is x code 2, that is +1.
  EXPECT_EQ(RegionsDecoder::AddDelta({5, 5}, 1), (PointU{4, 5}));
  EXPECT_EQ(RegionsDecoder::AddDelta({5, 5}, 2), (PointU{5, 4}));
  EXPECT_EQ(RegionsDecoder::AddDelta({5, 5}, 4), (PointU{6, 5}));
}

TEST(RegionsDecoder, EveryPolygonStartsFromTheSameBase) {
  // No centre; box centre encodes to (4, 4) on a 3-bit grid.
  const kvist::cont::impl::RegionsDecoder decoder({{0, 0, 8, 8}, 3, 3}, false);
  // Two polygons, kind 1 with points +1x then +1x, kind 0 with one point +1y.
  const std::vector<uint8_t> record = {2, 1, 2, 4, 4, 0, 1, 8};
  // Delta 8, binary 1000, gives y code 2, that is +1, so the second polygon's single point is
  // (4,5): it starts again from (4,4), not from the first polygon's last point (6,4).
  const uint8_t* cur = record.data();
  kvist::io::BufferSource src(cur, record.data() + record.size());
  const kvist::geom::MultiRegion regions = decoder.GetRegion(src);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].Kind(), 1);
  EXPECT_EQ(regions[0].Points(), (std::vector<Point>{{5, 4}, {6, 4}}));
  EXPECT_EQ(regions[1].Points(), (std::vector<Point>{{4, 5}}));
  // The decoder must consume the whole record and no more.
  EXPECT_TRUE(src.AtEnd());
}

TEST(RegionsDecoder, CountsBeyondTheRecordAreRefused) {
  const kvist::cont::impl::RegionsDecoder decoder({{0, 0, 8, 8}, 3, 3}, true);
  // Each record holds counts that run past its own end; the last has no bytes at all.
  for (const std::vector<uint8_t>& record : std::vector<std::vector<uint8_t>>{
           {0, 0xFF, 0xFF, 0x7F}, {0, 1, 0, 0xFF, 0x7F, 1}, {0, 1, 0, 3, 1}, {}}) {
    const uint8_t* cur = record.data();
    kvist::io::BufferSource src(cur, record.data() + record.size());
    EXPECT_THROW(decoder.GetRegion(src), kvist::IOException);
  }
}

// The square's corners are (0,0) and (4,4); clockwise only reverses the point order, so
// containment must not depend on winding.
kvist::geom::Region Square(bool clockwise) {
  std::vector<Point> pts = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  if (clockwise) std::reverse(pts.begin(), pts.end());
  kvist::geom::Region r;
  for (const Point& p : pts)
    r.AddPoint(p);
  return r;
}

TEST(Region, ContainsEdgesAndVerticesInEitherWinding) {
  for (bool clockwise : {false, true}) {
    const auto r = Square(clockwise);
    EXPECT_TRUE(r.Contains({2, 2}));
    EXPECT_TRUE(r.Contains({4, 4}));
    // A point 5e-10 left of the corner (4,4) still lies on the top edge and counts as inside.
    EXPECT_TRUE(r.Contains({4 - 5e-10, 4}));
    EXPECT_FALSE(r.Contains({4 + 5e-10, 4}));  // outside the box before any vertex test
    EXPECT_TRUE(r.Contains({2, 0}));
    EXPECT_TRUE(r.Contains({0, 3}));
    EXPECT_FALSE(r.Contains({5, 2}));
    // A point 1e-6 left of the x = 0 edge is outside.
    EXPECT_FALSE(r.Contains({-1e-6, 2}));
  }
  // An empty region contains nothing, not even the origin, and a NaN probe is refused as well.
  EXPECT_FALSE(kvist::geom::Region().Contains({0, 0}));
  EXPECT_FALSE(kvist::geom::Region().Contains({std::nan(""), 0}));
}

// Even-odd ray casting, for points well away from every edge.
bool Reference(const std::vector<Point>& poly, const Point& q) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    // An edge whose ends lie on opposite sides of q.y is crossed by the rightward ray when q.x is
    // left of the crossing; that side check also keeps b.y - a.y from being zero in the division.
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

double EdgeDistance(const std::vector<Point>& poly, const Point& q) {
  // Each edge's nearest point comes from projecting q onto it with t clamped to [0, 1], so it may
  // be an endpoint.
  double best = 1e9;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[j];
    const Point& b = poly[i];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t =
        std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y));
  }
  return best;
}

TEST(Region, ContainmentMatchesRayCastingOnRandomPolygons) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n = 0; n < 50; ++n) {
    std::vector<Point> poly;
    const int vertices = 3 + static_cast<int>(rng() % 40);
    for (int i = 0; i < vertices; ++i) {
      // Angles rise with i, and a shift under 0.9 of a step keeps them in order, so the vertices
      // form a simple polygon around (30, 50) with radii from 0.2 to 1.2.
      const double angle = 2 * M_PI * (i + unit(rng) * 0.9) / vertices;
      const double radius = 0.2 + unit(rng);
      poly.push_back({30 + radius * std::cos(angle), 50 + radius * std::sin(angle)});
    }
    kvist::geom::Region region;
    for (const Point& p : poly)
      region.AddPoint(p);
    for (int probe = 0; probe < 400; ++probe) {
      // Probes cover 28.5..31.5 by 48.5..51.5, which holds every vertex with a margin to spare.
      const Point q{28.5 + 3 * unit(rng), 48.5 + 3 * unit(rng)};
      // Probes within 1e-7 of an edge are skipped, since the two tests may differ on points so
      // close to the boundary.
      if (EdgeDistance(poly, q) < 1e-7) continue;
      EXPECT_EQ(region.Contains(q), Reference(poly, q)) << n << " " << probe;
    }
  }
}

TEST(BoundariesHolder, OpensAFamilyAndDecodesItsRecords) {
  const testsupport::MetaSpec meta{50, 30, 51, 31, 0.01, 24, 24, {}, "UA"};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<testsupport::RegionRecord> records;
  for (int i = 0; i < 200; ++i) {
    testsupport::RegionRecord r;
    // Centres fall in 30.1..30.9 and 50.1..50.9 and each polygon is a circle of radius 0.05 around
    // its centre, so every record stays inside the 30..31 by 50..51 box.
    const double cx = 30.1 + 0.8 * unit(rng), cy = 50.1 + 0.8 * unit(rng);
    r.center = testsupport::XY{cx, cy};
    for (int p = 0; p < 1 + i % 3; ++p) {
      // Records hold one to three polygons of 3 to 52 points, with kinds alternating 0 and 1.
      testsupport::Polygon polygon{static_cast<uint8_t>(p % 2), {}};
      for (int k = 0; k < 3 + i % 50; ++k) {
        const double angle = 2 * M_PI * k / (3 + i % 50);
        polygon.points.push_back({cx + 0.05 * std::cos(angle), cy + 0.05 * std::sin(angle)});
      }
      r.polygons.push_back(polygon);
    }
    records.push_back(r);
  }
  ContainerWriter w;
  w.Add(".c_meta", testsupport::MetaBytes(meta, 2));
  testsupport::AddBoundaryFamily(w, ".c_adm_polygons", meta, records, true);
  TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  const ind::BoundariesHolderT holder(c, ".c_adm_polygons", true);
  ASSERT_EQ(holder.Regions().size(), records.size());
  // One 24-bit step over a span of 1.03, a little more than the one-degree box with a 0.01 margin
  // on each side.
  const double tolerance = 1.03 / (1 << 24);
  for (uint32_t i = 0; i < records.size(); ++i) {
    const auto regions = holder.Regions().GetRegion(i);
    ASSERT_EQ(regions.size(), records[i].polygons.size());
    for (size_t p = 0; p < regions.size(); ++p) {
      EXPECT_EQ(regions[p].Kind(), records[i].polygons[p].kind);
      const auto& want = records[i].polygons[p].points;
      ASSERT_EQ(regions[p].Points().size(), want.size());
      for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(regions[p].Points()[k].x, want[k].x, tolerance);
        EXPECT_NEAR(regions[p].Points()[k].y, want[k].y, tolerance);
      }
    }
    const Point center = holder.Regions().GetCenter(i);
    EXPECT_NEAR(center.x, records[i].center->x, tolerance);
    EXPECT_NEAR(center.y, records[i].center->y, tolerance);
  }
  // Records are filed as 2 * index; the trie kind never searches the root cell.
  const testsupport::CellGrid cells({30, 50, 31, 51});
  for (uint32_t i = 0; i < records.size(); ++i) {
    const auto& c = *records[i].center;
    // The record's box is its centre plus or minus the polygon radius 0.05; records whose box only
    // fits the level 0 cell are skipped.
    if (cells.SmallestCellOf({c.x - 0.05, c.y - 0.05, c.x + 0.05, c.y + 0.05}).level == 0) continue;
    bool found = false;
    // A point rectangle at the centre must yield the record's id among whatever else the index
    // returns.
    holder.Index().ForEachInRect(kvist::Rect{c.x, c.y, c.x, c.y},
                                 [&](uint32_t id) { found = found || id == 2 * i; });
    EXPECT_TRUE(found) << i;
  }
}

TEST(BoundariesHolder, SectionsAreRequiredInOrder) {
  const testsupport::MetaSpec meta{50, 30, 51, 31, 0.01, 20, 20, {}, ""};
  ContainerWriter w;
  testsupport::AddBoundaryFamily(w, "b", meta, {}, false);
  {
    TempFile f(w.Build());
    kvist::io::FilesContainerR c(f.Fd(), "n");
    try {
      ind::BoundariesHolderT holder(c, "b", false);
      FAIL();
    } catch (const kvist::io::FilesContainerR::TagNotFoundException& e) {
      // The message names the missing metadata section and the name "n" the container was opened
      // with.
      EXPECT_STREQ(e.what(), "Tag not found: .c_meta for file: n");
    }
  }
  w.Add(".c_meta", testsupport::MetaBytes(meta, 1));
  for (const char* tag : {"b_geometry", "b_geometry_offset"}) {
    // Each case copies the writer so that only one section is removed from the full set.
    ContainerWriter missing = w;
    missing.Remove(tag);
    TempFile f(missing.Build());
    kvist::io::FilesContainerR c(f.Fd(), "n");
    EXPECT_THROW(ind::BoundariesHolderT(c, "b", false),
                 kvist::io::FilesContainerR::TagNotFoundException);
  }
}

}  // namespace
