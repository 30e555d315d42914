// The discover screen without its view, through the facade and the real core
// against a loopback service: the region it opens on, the rectangle it
// searches (checked with an inverse projection of the test's own), the pins
// each answer leaves, and the input it refuses.
#include "lumora/api/facades/discover_view_controller.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "lumora/api/engines/service_provider.hpp"
#include "tests/api/facades/discover_fixture.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;

// Side of the square world in map points, as both inverseMercator and the whole-world rectangle
// {{0, 0}, {kWorld, kWorld}} use it: x runs 0 to kWorld from -180 to 180 degrees of longitude, and
// y runs 0 to kWorld from the northern to the southern edge.
constexpr double kWorld = 268435456.0;

// Latitude from the Gudermannian in its exponential form, longitude by
// proportion; map points grow south and east from the north-west corner.
Coordinate inverseMercator(double x, double y) {
  const double pi = std::numbers::pi;
  // At y = 0 the exponent is pi, which gives about 85.0511 degrees, the value the first test
  // checks; at y = kWorld / 2 it is exp(0) = 1, so 2 * atan(1) - pi / 2 = 0, the equator.
  const double latitude = 2 * std::atan(std::exp(pi - 2 * pi * y / kWorld)) - pi / 2;
  return {latitude * 180 / pi, x * 360 / kWorld - 180};
}

struct Edges {
  double west, south, east, north;
};

// The rectangle's origin is its north-west corner, because y grows southward, so the far corner
// (origin plus size) gives the south and east edges.
Edges edgesOf(const MapRect& rect) {
  const Coordinate northWest = inverseMercator(rect.origin.x, rect.origin.y);
  const Coordinate southEast =
      inverseMercator(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
  return {northWest.longitude, southEast.latitude, southEast.longitude, northWest.latitude};
}

// The four numbers of a "bbox" parameter: west, south, east, north.
Edges edgesSent(const std::string& bbox) {
  Edges edges{};
  char comma = 0;
  std::istringstream in(bbox);
  in >> edges.west >> comma >> edges.south >> comma >> edges.east >> comma >> edges.north;
  EXPECT_TRUE(in) << bbox;
  return edges;
}

class DiscoverScreenTest : public test::EngineTest {
 protected:
  // The token is put in the configuration and the base URL in the user defaults before create, so
  // the screen is built against the loopback service. The map view and segmented control outlets
  // are attached by hand in place of a view.
  void SetUp() override {
    EngineTest::SetUp();
    lumora::host::PropertyListDictionary configuration;
    configuration.set(kAccessTokenKey, std::string(test::kToken));
    configure(std::move(configuration));
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, service_.baseUrl());
    auto created = DiscoverViewController::create();
    ASSERT_TRUE(created);
    screen_ = *created;
    screen_->mapView = mapView_;
    screen_->segmentedControl = segments_;
    screen_->setOutput([this](const std::string& line) { printed_.push_back(line); });
    screen_->setSearchFinished([this](const auto&) { ++finished_; });
  }
  void TearDown() override {
    screen_.reset();
    EngineTest::TearDown();
  }

  // Fires the action with the segment selected and waits for the search.
  void searchSegment(int segment) {
    segments_->selectedSegmentIndex = segment;
    const int before = finished_;
    screen_->handleSearchInRegionAction();
    ASSERT_TRUE(pumpUntil([&] { return finished_ > before; }));
  }

  lumora::test::FakeService service_ = test::makeDiscoverService();
  std::shared_ptr<MapView> mapView_ = std::make_shared<MapView>();
  // Three segments, none selected at first.
  std::shared_ptr<SegmentedControl> segments_ =
      std::make_shared<SegmentedControl>(SegmentedControl{3, SegmentedControl::kNoSegment});
  std::shared_ptr<DiscoverViewController> screen_;
  std::vector<std::string> printed_;
  int finished_ = 0;
};

TEST_F(DiscoverScreenTest, OpensOnTheCityAndSearchesTheRectangleOnScreen) {
  screen_->viewDidLoad();
  const Edges city = edgesOf(mapView_->visibleMapRect());
  // The screen opens on a square region of 0.075 degrees each way around the centre 40.73061,
  // -73.935242.
  EXPECT_NEAR(city.north, 40.73061 + 0.075, 1e-9);
  EXPECT_NEAR(city.south, 40.73061 - 0.075, 1e-9);
  EXPECT_NEAR(city.west, -73.935242 - 0.075, 1e-9);
  EXPECT_NEAR(city.east, -73.935242 + 0.075, 1e-9);

  // The rectangles are the opening one, the whole world, a block from -90 to 0 degrees of
  // longitude and from about 66.5 down to about 41 degrees north, and a thin strip from 90 degrees
  // east that reaches the southern edge of the world.
  const double quarter = kWorld / 4;
  const std::vector<MapRect> rects = {
      mapView_->visibleMapRect(),
      {{0, 0}, {kWorld, kWorld}},
      {{quarter, quarter}, {quarter, quarter / 2}},
      {{3 * quarter, kWorld - 1000}, {5000, 1000}},
  };
  for (size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(mapView_->setVisibleMapRect(rects[i], false));
    searchSegment(1);
    const auto request = service_.server().received().back();
    EXPECT_EQ(request.path, "/search/v1/category/restaurant");
    EXPECT_EQ(test::parameter(request, "limit"), "50");
    // The screen searches only the rectangle and sends no proximity.
    EXPECT_EQ(test::parameter(request, "proximity"), "");
    const Edges expected = edgesOf(rects[i]);
    const Edges sent = edgesSent(test::parameter(request, "bbox"));
    // Six decimals on the wire.
    EXPECT_NEAR(sent.west, expected.west, 6e-7);
    EXPECT_NEAR(sent.south, expected.south, 6e-7);
    EXPECT_NEAR(sent.east, expected.east, 6e-7);
    EXPECT_NEAR(sent.north, expected.north, 6e-7);
  }
  EXPECT_NEAR(edgesOf(rects[1]).north, 85.0511287798, 1e-9);
}

TEST_F(DiscoverScreenTest, EachAnswerReplacesThePinsAndAFailureKeepsThem) {
  screen_->viewDidLoad();
  // A pin the application added; the first answer replaces it too.
  mapView_->showAnnotations({{{1, 1}, "added by the application"}}, false);

  searchSegment(1);
  const std::vector<PointAnnotation> places = {{{40.7178, -73.9571}, "Bedford Corner"},
                                               {{40.7306, -73.9442}, "Greenpoint Lot"},
                                               {{40.7434, -73.9249}, "Queens Gallery"}};
  EXPECT_EQ(mapView_->annotations(), places);
  // After the answer, the visible rectangle is checked against every pin, within 1e-9 of its
  // edges.
  const Edges shown = edgesOf(mapView_->visibleMapRect());
  for (const auto& place : places) {
    EXPECT_GE(place.coordinate.latitude, shown.south - 1e-9);
    EXPECT_LE(place.coordinate.latitude, shown.north + 1e-9);
    EXPECT_GE(place.coordinate.longitude, shown.west - 1e-9);
    EXPECT_LE(place.coordinate.longitude, shown.east + 1e-9);
  }
  EXPECT_TRUE(printed_.empty());

  // Segment 0 searches parking lots, which this service fails.
  searchSegment(0);
  EXPECT_EQ(service_.server().received().back().path, "/search/v1/category/parking_lot");
  EXPECT_EQ(mapView_->annotations(), places);
  ASSERT_EQ(printed_.size(), 1u);
  // One failure prints one line: the description of the platform error made from the 500 answer
  // and its message.
  EXPECT_EQ(printed_[0],
            SearchError(SearchError::Generic{500, "LumoraCoreSearchErrorDomain", "Server Down"})
                .toPlatformError()
                .description());

  // Segment 2 searches museums, which this service has none of.
  searchSegment(2);
  EXPECT_EQ(service_.server().received().back().path, "/search/v1/category/museum");
  // An empty answer clears the pins and prints nothing.
  EXPECT_TRUE(mapView_->annotations().empty());
  EXPECT_EQ(printed_.size(), 1u);
}

TEST_F(DiscoverScreenTest, RefusedInputLeavesTheMapAndSendsNothing) {
  screen_->viewDidLoad();
  const MapRect city = mapView_->visibleMapRect();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // Each region breaks one bound: a NaN or out-of-range latitude or longitude, a negative or NaN
  // span, a latitude span over 180 or a longitude span over 360.
  const std::vector<CoordinateRegion> regions = {
      {{nan, 0}, {1, 1}}, {{91, 0}, {1, 1}},  {{0, -180.5}, {1, 1}}, {{0, 0}, {-1, 1}},
      {{0, 0}, {1, nan}}, {{0, 0}, {181, 1}}, {{0, 0}, {1, 361}},
  };
  for (const auto& region : regions)
    EXPECT_FALSE(mapView_->setRegion(region, true));
  const std::vector<MapRect> rects = {
      {{0, 0}, {-1, 10}}, {{nan, 0}, {10, 10}}, {{0, 0}, {infinity, 10}}};
  for (const auto& rect : rects)
    EXPECT_FALSE(mapView_->setVisibleMapRect(rect, false));
  // None of the refused calls moved the map.
  EXPECT_EQ(mapView_->visibleMapRect(), city);

  // No segment of the three, or an outlet missing: no search.
  for (int segment : {SegmentedControl::kNoSegment, 3}) {
    segments_->selectedSegmentIndex = segment;
    screen_->handleSearchInRegionAction();
  }
  segments_->selectedSegmentIndex = 1;
  screen_->mapView = nullptr;
  screen_->handleSearchInRegionAction();
  // Gives any request that was started time to reach the server before checking that none arrived.
  pumpFor(100ms);
  EXPECT_TRUE(service_.server().received().empty());
  EXPECT_EQ(finished_, 0);

  // Without a token in the configuration no screen is made.
  configure({});
  const auto missing = DiscoverViewController::create();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "No access token was found. Please, provide it in init(accessToken:) or in Info.plist "
            "at 'LRAAccessToken' key");
}

}  // namespace
}  // namespace LumoraSearch
