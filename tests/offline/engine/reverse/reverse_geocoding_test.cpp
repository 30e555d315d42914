/*
 * Tests ReverseGeocoding against TableContext, an in-memory SearchContext whose POIs and streets
 * live in vectors and which records every rectangle it is asked for. Points are placed a given
 * number of metres north of kQ on the equator, and Find runs a query with a radius and a limit of
 * 10. The cases check several rules: the nearest POI with a house number wins and brings its
 * street by id; otherwise the nearest named street, measured by segment, answers. The search
 * rectangle widens with latitude, and invalid input asks the context nothing. The file also tests
 * a real boundary tile and ReverseResultToSearchResult.
 */
#include "lumora/offline/engine/reverse/reverse_geocoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumora/offline/engine/context/adm_boundaries_context.hpp"
#include "tests/offline/engine/context/boundary_fixture.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using search::kNoId;
using search::ReverseGeocoding;
using search::Type;
using Point = kvist::Point;

// Degrees of latitude per metre, so North(300) lies about 0.0027° north of kQ.
constexpr double kMetre = 8.990679362704612e-6;  // degrees of latitude

// An address tile in memory: what a tile's geo index and readers would answer.
class TableContext : public search::SearchContext {
 public:
  struct Poi {
    Point at;
    std::string houseNumber;
    uint32_t street = kNoId;
  };
  struct Street {
    std::string name;
    std::vector<Point> line;
  };

  std::vector<Poi> pois;
  std::vector<Street> streets;
  // Mutable because ForEach is const. It records each rectangle queried, in order, for the
  // rectangle and no-query tests.
  mutable std::vector<kvist::Rect> asked;

  void ForEach(Type type, const kvist::Rect& r, IdFn&& fn) const override {
    asked.push_back(r);
    // Bounds are inclusive, so a POI exactly on the rectangle's edge counts.
    auto in = [&](const Point& p) {
      return r.minX <= p.x && p.x <= r.maxX && r.minY <= p.y && p.y <= r.maxY;
    };
    if (type == Type::Poi) {
      for (uint32_t i = 0; i < pois.size(); ++i)
        if (in(pois[i].at)) fn(i);
    } else if (type == Type::Street) {
      // Streets are filed by their bounding box.
      for (uint32_t i = 0; i < streets.size(); ++i) {
        kvist::Rect box;
        for (const Point& p : streets[i].line)
          box.Add(p);
        // A street is reported when its vertex box overlaps the query rectangle. A street without
        // points is always reported, whatever its box holds.
        if (streets[i].line.empty() ||
            !(box.minX > r.maxX || r.minX > box.maxX || box.minY > r.maxY || r.minY > box.maxY)) {
          fn(i);
        }
      }
    }
  }
  void ForEachRange(Type, const kvist::Rect&, RangeFn&&) const override {}
  Point GetCenter(Type, uint32_t id) const override { return pois[id].at; }
  std::string GetName(Type type, uint32_t id) const override {
    return type == Type::Street ? streets[id].name : "";
  }
  uint32_t GetPlace(Type, uint32_t) const override { return kNoId; }
  uint32_t GetRank(Type, uint32_t) const override { return 0; }
  std::string GetPoiHN(uint32_t id, const std::u32string*) const override {
    return pois[id].houseNumber;
  }
  uint32_t GetPoiStreet(uint32_t id) const override { return pois[id].street; }
  std::vector<Point> GetStreetGeometry(uint32_t id) const override { return streets[id].line; }
  uint32_t GetPlaceRegion(uint32_t id) const override { return id; }
  Parents GetParents(Type, const search::SearchResult::Item&) const override { return {}; }
  bool GetRetrieveInfo(Type, uint32_t, RetrieveInfo&) const override { return false; }
};

const Point kQ{24.0, 0.0};

Point North(double metres) {
  return {kQ.x, kQ.y + metres * kMetre};
}

ReverseGeocoding::Result Find(const TableContext& ctx, Point q = kQ, double radius = 1000) {
  ReverseGeocoding reverse(ctx);
  return reverse.Find({q, radius, 10});
}

// POI 0 is nearest at 50 m but has no house number. POI 1, at 300 m with "12", wins over POI 2 at
// 600 m. Its street index 1 gives "Side Lane" without measuring the street, which is why the
// distance is -1 and there is no geometry.
TEST(ReverseGeocoding, NearestPoiWithAHouseNumberAnswersWithItsStreet) {
  TableContext ctx;
  ctx.streets = {{"Main Street", {North(-500), North(500)}},
                 {"Side Lane", {North(280), North(320)}}};
  ctx.pois = {{North(50), "", 0}, {North(300), "12", 1}, {North(600), "14", 0}};
  const auto [poi, street] = Find(ctx);
  EXPECT_EQ(poi.id, 1u);
  EXPECT_EQ(poi.houseNumber, "12");
  EXPECT_NEAR(poi.distance, 300, 0.5);
  EXPECT_EQ(poi.center, North(300));
  EXPECT_EQ(street.id, 1u);
  EXPECT_EQ(street.name, "Side Lane");
  EXPECT_EQ(street.distance, -1.0);  // taken from the POI, not measured
  EXPECT_TRUE(street.geometry.empty());
}

// The POI's street is kNoId, so no street is reported even though Main Street passes within 10 m
// of the query.
TEST(ReverseGeocoding, PoiWithoutStreetAnswersAlone) {
  TableContext ctx;
  ctx.pois = {{North(100), "7", kNoId}};
  ctx.streets = {{"Main Street", {North(-10), North(10)}}};
  const auto [poi, street] = Find(ctx);
  EXPECT_EQ(poi.id, 0u);
  EXPECT_EQ(street.id, kNoId);
  EXPECT_EQ(street.name, "");
}

TEST(ReverseGeocoding, WithoutAnAnsweringPoiTheNearestNamedStreetBySegmentAnswers) {
  TableContext ctx;
  // Neither POI answers, so the answer must come from the streets.
  ctx.pois = {{North(1500), "9", 0}, {North(10), "", 0}};  // beyond the radius; no number
  const Point far1{kQ.x - 0.02, kQ.y + 150 * kMetre}, far2{kQ.x + 0.02, kQ.y + 150 * kMetre};
  // Long Avenue wins at 150 m only if distance is measured to the segment: Corner Road's nearest
  // point is 250 m away, and the unnamed street and the one-point Stub are skipped.
  ctx.streets = {
      {"Corner Road", {North(250), North(400)}},  // its nearest vertex: 250 m
      {"Long Avenue", {far1, far2}},              // vertices 2 km away, the segment 150 m
      {"", {North(20), North(40)}},               // unnamed, nearest of all
      {"Stub", {North(5)}},                       // a single point is never a line
  };
  const auto [poi, street] = Find(ctx);
  EXPECT_EQ(poi.id, kNoId);
  EXPECT_EQ(poi.distance, -1.0);
  EXPECT_EQ(street.id, 1u);
  EXPECT_EQ(street.name, "Long Avenue");
  EXPECT_NEAR(street.distance, 150, 0.5);
  EXPECT_EQ(street.geometry.size(), 2u);
}

TEST(ReverseGeocoding, NothingWithinTheRadius) {
  TableContext ctx;
  ctx.pois = {{North(900), "1", 0}};
  ctx.streets = {{"Main Street", {North(900), North(950)}}, {"Stub", {North(1)}}};
  // With an 800 m radius, the POI and Main Street at 900 m fall outside. Stub lies within a metre
  // but has a single point.
  const auto [poi, street] = Find(ctx, kQ, 800);
  EXPECT_EQ(poi.id, kNoId);
  EXPECT_EQ(street.id, kNoId);
}

// Builds the expected rectangle. The half-height is radius × kMetre, clamped to ±90. The
// half-width divides that by the cosine of the latitude farthest from the equator, floored at 1e-5
// so that at a pole the width exceeds ±180 and is clamped. At 60° the cosine is about 0.5, so the
// box is about twice as wide as it is high.
kvist::Rect RectAround(Point q, double radius) {
  const double h = radius * kMetre;
  const double minY = std::max(q.y - h, -90.0), maxY = std::min(q.y + h, 90.0);
  const double w = h / std::max(1e-5, std::cos(std::max(-minY, maxY) * M_PI / 180));
  return {std::max(q.x - w, -180.0), minY, std::min(q.x + w, 180.0), maxY};
}

TEST(ReverseGeocoding, SearchRectangleFollowsTheLatitude) {
  const struct {
    Point q;
    kvist::Rect want;
  } cases[] = {
      {{24, 0}, {24 - 1000 * kMetre, -1000 * kMetre, 24 + 1000 * kMetre, 1000 * kMetre}},
      {{24, 60}, RectAround({24, 60}, 1000)},           // about twice as wide as high
      {{24, 90}, {-180, 90 - 1000 * kMetre, 180, 90}},  // at the pole, the whole width
      {{179.999, -10}, RectAround({179.999, -10}, 1000)},
  };
  for (const auto& c : cases) {
    TableContext ctx;
    Find(ctx, c.q);
    ASSERT_EQ(ctx.asked.size(), 2u);  // POIs, then streets
    // Only the first, POI rectangle is compared with the expected one.
    const kvist::Rect& r = ctx.asked.front();
    EXPECT_NEAR(r.minX, c.want.minX, 1e-9) << c.q.y;
    EXPECT_NEAR(r.minY, c.want.minY, 1e-9) << c.q.y;
    EXPECT_NEAR(r.maxX, c.want.maxX, 1e-9) << c.q.y;
    EXPECT_NEAR(r.maxY, c.want.maxY, 1e-9) << c.q.y;
  }
  const kvist::Rect at60 = RectAround({24, 60}, 1000);
  EXPECT_NEAR((at60.maxX - at60.minX) / (at60.maxY - at60.minY), 2.0, 0.01);
  // At longitude 179.999 the east edge would pass 180, so it is clamped there.
  EXPECT_EQ(RectAround({179.999, -10}, 1000).maxX, 180.0);
}

TEST(ReverseGeocoding, PointsOffTheGlobeFindNothing) {
  TableContext ctx;
  ctx.pois = {{kQ, "1", kNoId}};
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    Point q;
    double radius;
  } cases[] = {
      {{nan, 0}, 1000},    {{24, nan}, 1000}, {{inf, 0}, 1000}, {{181, 0}, 1000},
      {{24, -90.5}, 1000}, {{24, 0}, nan},    {{24, 0}, -1},    {{24, 0}, inf},
  };
  for (const auto& c : cases) {
    const auto [poi, street] = Find(ctx, c.q, c.radius);
    EXPECT_EQ(poi.id, kNoId) << c.q.x << " " << c.q.y << " " << c.radius;
    EXPECT_EQ(street.id, kNoId);
  }
  // No case reached the context: every rejection happens before any rectangle is queried.
  EXPECT_TRUE(ctx.asked.empty());
  // The same context with a valid query finds POI 0 at kQ, so the empty answers above came from
  // the input and not from the data.
  EXPECT_EQ(Find(ctx).first.id, 0u);
}

TEST(ReverseGeocoding, BoundaryTilesHoldNoAddresses) {
  testsupport::TempFile file(testsupport::BoundaryTileBytes(
      fixture::Tile(fixture::Identity(), testsupport::GeoIndexKind::Trie)));
  // A real boundary tile from the fixture serves as the context. It holds places but no addresses,
  // so a point inside it finds neither a POI nor a street.
  const search::AdmBoundariesContext ctx(file.Fd(), "t");
  ReverseGeocoding reverse(ctx);
  const auto [poi, street] = reverse.Find({{10.37, 50.66}, 1000, 10});
  EXPECT_EQ(poi.id, kNoId);
  EXPECT_EQ(street.id, kNoId);
}

TEST(ReverseResult, OneHitScoredByItsDistance) {
  // An empty result converts to no POIs and no streets.
  ReverseGeocoding::Result found;
  EXPECT_TRUE(search::ReverseResultToSearchResult(found).pois.empty());
  EXPECT_TRUE(search::ReverseResultToSearchResult(found).streets.empty());

  // A street-only hit becomes one street whose center is its first geometry point (1, 2). Its
  // score is the negated distance, -120, and it has no place.
  found.second = {4, 120.0, "Main Street", {{1, 2}, {3, 4}}};
  auto r = search::ReverseResultToSearchResult(found);
  ASSERT_EQ(r.streets.size(), 1u);
  EXPECT_TRUE(r.pois.empty());
  EXPECT_EQ(r.streets[0].id, 4u);
  EXPECT_EQ(r.streets[0].center, (Point{1, 2}));
  EXPECT_EQ(r.streets[0].score, -120.0);
  EXPECT_EQ(r.streets[0].place, kNoId);

  // When there is a POI hit, only the POI is returned. It carries the street's name, scores -30
  // from its 30 m distance, and the street entry itself is dropped.
  found.first = {7, 30.0, "", "12", {5, 6}};
  found.second = {4, -1.0, "Main Street", {}};
  r = search::ReverseResultToSearchResult(found);
  ASSERT_EQ(r.pois.size(), 1u);
  EXPECT_TRUE(r.streets.empty());
  EXPECT_EQ(r.pois[0].id, 7u);
  EXPECT_EQ(r.pois[0].houseNumber, "12");
  EXPECT_EQ(r.pois[0].street, "Main Street");
  EXPECT_EQ(r.pois[0].score, -30.0);
  EXPECT_EQ(r.pois[0].distance, 30.0);
  EXPECT_FALSE(r.interrupted);
}

}  // namespace
