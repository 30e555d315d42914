// The discover facade through the real core against a loopback service: what
// each kind of search sends, how the places come back, the errors that reach
// the completion, and creation without an access token.
#include "lumora/api/facades/discover.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "lumora/api/engines/service_provider.hpp"
#include "tests/api/facades/discover_fixture.hpp"

namespace LumoraSearch {
namespace {

using namespace std::chrono_literals;
using Discover::Query;
using lumora::common::Expected;

using Answer = Expected<std::vector<Discover::Result>, SearchError>;

// Each test gets a facade made with the test token against the discover service; the configuration
// is emptied so that token is the only one.
class DiscoverTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    configure({});
    useService(service_.baseUrl());
  }
  void TearDown() override {
    discover_.reset();
    EngineTest::TearDown();
  }

  // The base URL must be in the user defaults before create for the facade to use it; calling this
  // again replaces the facade.
  void useService(const std::string& baseUrl) {
    lumora::host::UserDefaults::standard()->set(kBaseUrlKey, baseUrl);
    auto created = Discover::Discover::create(std::string(test::kToken));
    ASSERT_TRUE(created);
    discover_ = *created;
  }

  // Runs one search and waits for its single answer on the main queue.
  Answer answerOf(const std::function<void(Discover::Discover::Completion)>& search) {
    // The completion counts every call and notes whether each ran on the main queue, so a second
    // answer or one delivered elsewhere fails the test.
    std::vector<Answer> answers;
    bool onMainQueue = true;
    search([&](Answer answer) {
      onMainQueue = onMainQueue && mainQueue_->isCurrent();
      answers.push_back(std::move(answer));
    });
    EXPECT_TRUE(answers.empty());  // never inside the call
    EXPECT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    // Keeps pumping a little after the first answer so a duplicate would be caught.
    pumpFor(20ms);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(onMainQueue);
    // With no answer the failure is already recorded; a default error lets the caller go on.
    if (answers.empty()) return lumora::common::makeUnexpected(SearchError());
    return answers.front();
  }

  lumora::test::FakeService service_ = test::makeDiscoverService();
  std::shared_ptr<Discover::Discover> discover_;
};

TEST_F(DiscoverTest, EachSearchSendsItsAreaProximityOrRouteAndGetsThePlaces) {
  // Limit 50 and German, so the test can see both carried into the request.
  const Discover::Options options(50, Language::fromCode("de"));
  // South-west and north-east corners, latitude first; they go on the wire as west, south, east,
  // north with six decimals.
  const BoundingBox region({40.6, -74.1}, {40.8, -73.8});
  const Coordinate point{40.7, -73.9};
  const auto route =
      std::make_shared<Route>(std::vector<Coordinate>{{40.7, -73.9}, {40.8, -73.95}});

  struct Case {
    const char* name;
    std::function<void(Discover::Discover::Completion)> search;
    std::string path;
    std::string bbox;
    std::string proximity;
    bool alongRoute;
  };
  const std::vector<Case> cases = {
      {"area",
       [&](auto completion) {
         // The path carries the category's canonical name, here cinema for movieTheaters, as each
         // case's path shows.
         discover_->search(Query::Category::movieTheaters(), region, std::nullopt, options,
                           completion);
       },
       "/search/v1/category/cinema", "-74.100000,40.600000,-73.800000,40.800000", "", false},
      {"area near a point",
       [&](auto completion) {
         discover_->search(Query::Category::canonicalName("vegan_bakery"), region, point, options,
                           completion);
       },
       "/search/v1/category/vegan_bakery", "-74.100000,40.600000,-73.800000,40.800000",
       "-73.900000,40.700000", false},
      {"nearby",
       [&](auto completion) {
         discover_->search(Query::Category::evChargingStation(), point, options, completion);
       },
       "/search/v1/category/charging_station", "", "-73.900000,40.700000", false},
      {"along a route",
       [&](auto completion) {
         // A deviation of 300 seconds is sent as time_deviation 5.000000, in minutes, with the
         // route in the body as polyline6.
         discover_->search(Query::Category::coffeeShopCafe(),
                           RouteOptions(route, 300, RouteOptions::Deviation::SARType::isochrone),
                           options, completion);
       },
       "/search/v1/category/cafe", "", "", true},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting before and after checks that each search sends exactly one request.
    const auto sent = service_.server().received().size();
    const auto answer = answerOf(c.search);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 3u);
    EXPECT_EQ((*answer)[0].name, "Bedford Corner");
    EXPECT_EQ((*answer)[1].name, "Greenpoint Lot");
    EXPECT_EQ((*answer)[2].name, "Queens Gallery");

    const auto requests = service_.server().received();
    ASSERT_EQ(requests.size(), sent + 1);
    const auto& request = requests.back();
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(test::parameter(request, "access_token"), test::kToken);
    // Neither the facade nor the family's adjustment cuts the limit.
    EXPECT_EQ(test::parameter(request, "limit"), "50");
    EXPECT_EQ(test::parameter(request, "language"), "de");
    EXPECT_EQ(test::parameter(request, "bbox"), c.bbox);
    EXPECT_EQ(test::parameter(request, "proximity"), c.proximity);
    EXPECT_EQ(test::parameter(request, "sar_type"), c.alongRoute ? "isochrone" : "");
    EXPECT_EQ(test::parameter(request, "time_deviation"), c.alongRoute ? "5.000000" : "");
    EXPECT_EQ(request.body.find("\"route_geometry\":\"polyline6\"") != std::string::npos,
              c.alongRoute)
        << request.body;
  }

  // Each place as the answer gave it; what a place lacks stays absent or empty.
  const auto answer = answerOf([&](auto completion) {
    discover_->search(Query::Category::restaurants(), point, options, completion);
  });
  ASSERT_TRUE(answer && answer->size() == 3u);
  const auto& full = (*answer)[0];
  // The answer gives [-73.9571, 40.7178] longitude first; the result holds latitude first.
  EXPECT_EQ(full.coordinate, (Coordinate{40.7178, -73.9571}));
  EXPECT_EQ(full.categories, (std::vector<std::string>{"restaurant", "cafe"}));
  // The icon comes from the place's dovu property.
  EXPECT_EQ(full.dovuIcon, "restaurant");
  ASSERT_TRUE(full.routablePoints);
  EXPECT_EQ(full.routablePoints->first.name, "door");
  const auto& bare = (*answer)[1];
  EXPECT_EQ(bare.coordinate, (Coordinate{40.7306, -73.9442}));
  // The second place has no routable points, categories or icon, and each stays absent or empty
  // rather than defaulted.
  EXPECT_FALSE(bare.routablePoints);
  EXPECT_TRUE(bare.categories.empty());
  EXPECT_FALSE(bare.dovuIcon);
  EXPECT_EQ(service_.server().received().back().path, "/search/v1/category/restaurant");
}

TEST_F(DiscoverTest, FailuresAndEmptyAnswersReachTheCompletionUnchanged) {
  const Discover::Options options;
  const Coordinate point{40.7, -73.9};

  // No places is a success with an empty list; a search made on another
  // thread still answers on the main queue.
  auto answer = answerOf([&](auto completion) {
    // The search is started on another thread and the thread joined before answerOf waits, so the
    // answer must still be posted to the main queue.
    std::thread([&] {
      discover_->search(Query::Category::atm(), point, options, completion);
    }).join();
  });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->empty());

  answer = answerOf([&](auto completion) {
    discover_->search(Query::Category::emergencyRoom(), point, options, completion);
  });
  ASSERT_FALSE(answer);
  const auto refusal = answer.error().toPlatformError();
  // The 401 status becomes the platform error's code; the domain and the body's message stay in
  // the Generic error.
  EXPECT_EQ(refusal.code, 401);
  EXPECT_EQ(std::get<SearchError::Generic>(answer.error().value()).domain,
            "LumoraCoreSearchErrorDomain");
  EXPECT_EQ(std::get<SearchError::Generic>(answer.error().value()).message, "Not Authorized");

  // A facade released before its answer still answers, with an error.
  std::optional<Answer> late;
  // The completion is called even after the facade is released, with ResponseProcessingFailed.
  discover_->search(Query::Category::hotel(), point, options, [&](Answer a) { late = a; });
  discover_.reset();
  ASSERT_TRUE(pumpUntil([&] { return late.has_value(); }));
  ASSERT_FALSE(*late);
  EXPECT_EQ(late->error(), SearchError(SearchError::ResponseProcessingFailed{}));

  // A service that cannot be reached.
  std::string closedUrl;
  { closedUrl = lumora::test::LoopbackServer().url(""); }
  useService(closedUrl);
  answer = answerOf([&](auto completion) {
    discover_->search(Query::Category::bars(), point, options, completion);
  });
  ASSERT_FALSE(answer);
  // An unreachable service gives the same ResponseProcessingFailed as a released facade.
  EXPECT_EQ(answer.error(), SearchError(SearchError::ResponseProcessingFailed{}));
}

TEST_F(DiscoverTest, InvalidCoordinatesAreSentAsTheyAreAndTheServiceDecides) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // A limit of 5; only the coordinates are bad here.
  const Discover::Options options(5);
  std::vector<std::function<void(Discover::Discover::Completion)>> searches = {
      [&](auto completion) {
        // Latitude 95, longitude -200 and 500 and a NaN corner, with a NaN proximity.
        discover_->search(Query::Category::parks(), BoundingBox({95, -200}, {nan, 500}),
                          Coordinate{nan, nan}, options, completion);
      },
      [&](auto completion) {
        discover_->search(Query::Category::parks(), Coordinate{-91, infinity}, options, completion);
      },
      [&](auto completion) {
        const auto route =
            std::make_shared<Route>(std::vector<Coordinate>{{nan, 1e300}, {-infinity, 0}});
        // A route with NaN and infinite points and a NaN deviation.
        discover_->search(Query::Category::parks(),
                          RouteOptions(route, nan, RouteOptions::Deviation::SARType::none), options,
                          completion);
      },
  };
  for (size_t i = 0; i < searches.size(); ++i) {
    const auto sent = service_.server().received().size();
    const auto answer = answerOf(searches[i]);
    EXPECT_TRUE(answer) << i;  // this service answers whatever it is sent
    EXPECT_EQ(service_.server().received().size(), sent + 1) << i;
    EXPECT_EQ(service_.server().received().back().path, "/search/v1/category/park") << i;
  }
  // The box is sent unchecked: west -200, south 95, east 500 and the NaN north printed as nan.
  EXPECT_EQ(test::parameter(service_.server().received()[0], "bbox"),
            "-200.000000,95.000000,500.000000,nan");
}

TEST_F(DiscoverTest, WithoutATokenNoFacadeIsMadeAndTheConfigurationsTokenIsUsed) {
  const std::string message =
      "No access token was found. Please, provide it in init(accessToken:) or in Info.plist at "
      "'LRAAccessToken' key";
  // Drops earlier log lines so the next takeLines holds only what create logs.
  takeLines();
  const auto missing = Discover::Discover::create();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, message);
  EXPECT_EQ(takeLines(), std::vector<std::string>{"error:default >>> " + message});

  lumora::host::PropertyListDictionary configuration;
  // The legacy key is accepted, and its token is the one sent.
  configuration.set(kLegacyAccessTokenKey, std::string("tk.from-configuration"));
  configure(std::move(configuration));
  const auto configured = Discover::Discover::create();
  ASSERT_TRUE(configured);
  ASSERT_TRUE(answerOf([&](auto completion) {
    (*configured)
        ->search(Query::Category::pharmacy(), Coordinate{40.7, -73.9}, Discover::Options(),
                 completion);
  }));
  const auto request = service_.server().received().back();
  EXPECT_EQ(test::parameter(request, "access_token"), "tk.from-configuration");
  // The device's language when none is given.
  EXPECT_EQ(test::parameter(request, "language"), Language::defaultLanguage().languageCode());
}

}  // namespace
}  // namespace LumoraSearch
