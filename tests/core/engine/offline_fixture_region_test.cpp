// The fixture region through the core engine, end to end: both tiles in a
// directory tile store, and forward searches and street-address lookups on
// the engine's request threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <sstream>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/model/geo_utils.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tests/support/fixture_region.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
using testsupport::AddressPoint;

// Address positions are stored as 12-bit offsets in the fixture's grid cells
// of a quarter degree: one step is about four metres.
constexpr double kStoredPrecisionDegrees = 0.25 / 4095;

// Copies the fixture's bytes into the container type that the tile store takes for one tile.
common::bindings::TileBytes bytesOf(const testsupport::Bytes& bytes) {
  return common::bindings::TileBytes{{bytes.begin(), bytes.end()}};
}

// Searches the fixture points one by one and matches street, house number and postcode together,
// because street names repeat across postcodes (Main Street is in both 62701 and 40110). An
// unknown combination throws, so a mistyped case fails loudly instead of comparing against a wrong
// point.
const AddressPoint& pointOf(const std::string& street, const std::string& houseNumber,
                            const std::string& postcode) {
  const auto& points = fixture::RegionPoints();
  const auto it = std::find_if(points.begin(), points.end(), [&](const AddressPoint& p) {
    return p.street == street && p.houseNumber == houseNumber && p.postcode == postcode;
  });
  if (it == points.end()) throw std::logic_error("no such fixture point: " + street);
  return *it;
}

// Writes each result on its own line, each starting with a newline, as "name | description | id
// @x,y". An empty result list therefore gives an empty string, which lets callers tell an empty
// answer from a non-empty one.
std::string describe(const std::vector<SearchResult>& results) {
  std::ostringstream out;
  for (const auto& r : results) {
    out << "\n  " << (r.names.empty() ? "" : r.names.front()) << " | "
        << r.descrAddress.value_or("") << " | " << r.id;
    if (r.center) out << " @" << r.center->x << "," << r.center->y;
  }
  return out.str();
}

// A tile store in the folder holding the region's two tiles; null when the
// store did not answer.
std::shared_ptr<common::bindings::TileStore> storeWith(const std::filesystem::path& folder,
                                                       const testsupport::Bytes& boundary,
                                                       const testsupport::Bytes& address) {
  // Writes region "westshire" as one tileset (variant 2, "places", "1"). The boundary tile goes at
  // tile {5,0,0} and the address tile at {6,0,1}. Only the arrival of the completion callback
  // within ten seconds is checked, not its argument.
  auto store = common::bindings::TileStore::createForPath(folder);
  std::promise<void> stored;
  store->putTileRegion("westshire",
                       {{common::TileVariant{2, "places", "1"},
                         {{{5, 0, 0}, bytesOf(boundary)}, {{6, 0, 1}, bytesOf(address)}}}},
                       [&](auto) { stored.set_value(); });
  if (stored.get_future().wait_for(10s) != std::future_status::ready) return nullptr;
  return store;
}

class OfflineFixtureRegionTest : public ::testing::Test {
 protected:
  // Builds the tile folder and store once for the whole suite, so every test reads the same files.
  // Each test still gets its own engine.
  static void SetUpTestSuite() {
    files = new fixture::TileFiles;
    store = storeWith(files->folder() / "store", fixture::RegionBoundaryTile(),
                      fixture::RegionAddressTile());
    ASSERT_TRUE(store);
  }
  // Releases the store before deleting the file holder whose folder it was created in.
  static void TearDownTestSuite() {
    store.reset();
    delete files;
  }

  // Each test's fresh engine must finish scanning the shared store before any query, or the region
  // would not be known yet.
  void SetUp() override { attach(store); }

  // Waits for the engine's scan-finished callback. The last test also calls this to swap in a
  // store with different tile layouts.
  void attach(const std::shared_ptr<common::bindings::TileStore>& tiles) {
    std::promise<void> scanned;
    engine.setTileStore(tiles, [&] { scanned.set_value(); });
    ASSERT_EQ(scanned.get_future().wait_for(10s), std::future_status::ready);
  }

  // Hands the request starter a callback that fulfils a promise, then waits up to ten seconds. A
  // timeout or an error response records a non-fatal failure and returns no results, so loops over
  // cases keep running.
  template <typename Start>
  std::vector<SearchResult> ask(Start&& start) {
    std::promise<SearchResponse> answer;
    start([&](SearchResponse r) { answer.set_value(std::move(r)); });
    auto future = answer.get_future();
    if (future.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    auto response = future.get();
    if (!response.results.hasValue()) {
      ADD_FAILURE() << "error answer";
      return {};
    }
    return *response.results;
  }
  // A forward search with default (empty) second and third arguments.
  std::vector<SearchResult> search(const std::string& query) {
    return ask([&](SearchCallback done) { engine.searchOffline(query, {}, {}, done); });
  }
  // The radius is compared in the tests against distanceOnEarth, so it is in that function's unit.
  std::vector<SearchResult> addresses(const std::string& street, Point point, double radius) {
    return ask(
        [&](SearchCallback done) { engine.getAddressesOffline(street, point, radius, done); });
  }
  // Only the point is set; every other reverse option keeps its default.
  std::vector<SearchResult> reverse(Point point) {
    ReverseGeoOptions options;
    options.point = point;
    return ask([&](SearchCallback done) { engine.reverseGeocodingOffline(options, done); });
  }

  // Forward, street-address and reverse answers that read the polygon
  // records and the address points, written out.
  std::vector<std::string> readingRecordsAndPoints() {
    // The fixed order of the queries matters: callers compare two such vectors element by element.
    // Each answer starts with its query or kind, so a mismatch shows which request differed.
    std::vector<std::string> answers;
    for (const char* query : {"main st 12b", "old town main street 12b", "ne 5th st 9", "lond",
                              "rue de la paix", "62701 ", "westshire"}) {
      answers.push_back(query + describe(search(query)));
    }
    // The street lookup is centred on house 30 of Springfield's Main Street, with the same radius
    // as the first case of the radius test.
    const auto& house30 = pointOf("Main Street", "30", "62701").position;
    answers.push_back("addresses" +
                      describe(addresses("Main Street", {house30.x, house30.y}, 260)));
    // One reverse point on each of three different streets and postcodes.
    for (const auto& house :
         {pointOf("Main Street", "30", "62701"), pointOf("1st Avenue", "14-16", "40220"),
          pointOf("NE 5th St", "9", "88131")}) {
      answers.push_back("reverse" + describe(reverse({house.position.x, house.position.y})));
    }
    return answers;
  }

  // Allows one stored step (0.25 / 4095 degrees) in each axis, the rounding that storing a
  // position as a 12-bit cell offset can add.
  static void expectAt(const SearchResult& result, testsupport::XY position) {
    ASSERT_TRUE(result.center);
    EXPECT_NEAR(result.center->x, position.x, kStoredPrecisionDegrees);
    EXPECT_NEAR(result.center->y, position.y, kStoredPrecisionDegrees);
  }

  // A raw pointer so the files can be created in SetUpTestSuite and deleted explicitly after the
  // store in TearDownTestSuite.
  static inline fixture::TileFiles* files = nullptr;
  static inline std::shared_ptr<common::bindings::TileStore> store;
  // Each test object constructs its own engine, which sees tiles only through attach.
  SearchEngine engine{EngineOptions{"token", "http://127.0.0.1:9", ApiType::Omni, {}, {}}, nullptr};
};

// What the first result of an address query must be.
struct AddressCase {
  std::string query;
  std::string street;
  std::string houseNumber;
  std::string postcode;  // tells the fixture's streets of the same name apart
  // The locality that the first result's address must name.
  std::string locality;
  std::optional<std::string> district = std::nullopt;  // an unranked place named in the query
};

// For each query, the first result must be a single Address named "number street", placed at the
// fixture point within one stored step. It must carry one address whose parts match the case, and
// one routable point.
TEST_F(OfflineFixtureRegionTest, AddressQueriesFindTheirAddressPointFirst) {
  const AddressCase cases[] = {
      {"main st 12b", "Main Street", "12b", "62701", "Springfield"},
      {"12b main street", "Main Street", "12b", "62701", "Springfield"},
      // One substituted letter; a swap of two letters ("mian") counts as two.
      {"maun street 12b", "Main Street", "12b", "62701", "Springfield"},
      {"main street 7 springfield", "Main Street", "7", "62701", "Springfield"},
      {"main street 7 london", "Main Street", "7", "40110", "London"},
      {"old town main street 12b", "Main Street", "12b", "62701", "Springfield", "Old Town"},
      {"1st avenue 14-16", "1st Avenue", "14-16", "40220", "London"},
      {"rue de la paix 8", "Rue de la Paix", "8", "75002", "London"},
      {"strasse der einheit 3", "Straße der Einheit", "3", "14482", "Lindau"},
      {"straße der einheit 3", "Straße der Einheit", "3", "14482", "Lindau"},
      {"ne 5th st 9", "NE 5th St", "9", "88131", "Lindau"},
  };
  // SCOPED_TRACE tags every failure with the query. An ASSERT inside the loop still ends the whole
  // test at the first fatal failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const auto results = search(c.query);
    ASSERT_FALSE(results.empty());
    const auto& first = results.front();
    EXPECT_EQ(first.types, std::vector<ResultType>{ResultType::Address}) << describe(results);
    EXPECT_EQ(first.names, std::vector<std::string>{c.houseNumber + " " + c.street});
    const auto& point = pointOf(c.street, c.houseNumber, c.postcode);
    expectAt(first, point.position);
    ASSERT_TRUE(first.addresses && first.addresses->size() == 1);
    const auto& address = first.addresses->front();
    EXPECT_EQ(address.houseNumber, c.houseNumber);
    EXPECT_EQ(address.street, c.street);
    EXPECT_EQ(address.locality, c.locality);
    EXPECT_EQ(address.neighborhood, c.district);
    EXPECT_EQ(address.region, "Westshire");
    EXPECT_EQ(address.country, "Freedonia");
    // For "old town main street 12b" this gives "12b Main Street, Old Town, Springfield,
    // Westshire, Freedonia". Without a district it gives "12b Main Street, Springfield, Westshire,
    // Freedonia".
    const std::string district = c.district ? *c.district + ", " : "";
    EXPECT_EQ(first.descrAddress, c.houseNumber + " " + c.street + ", " + district + c.locality +
                                      ", Westshire, Freedonia")
        << describe(results);
    // A point without an entrance of its own is its entrance.
    const auto entrance = point.entrance.value_or(point.position);
    // Exactly one routable point is required, compared to the entrance with the same
    // stored-precision tolerance.
    ASSERT_TRUE(first.routablePoints && first.routablePoints->size() == 1);
    EXPECT_NEAR(first.routablePoints->front().point.x, entrance.x, kStoredPrecisionDegrees);
    EXPECT_NEAR(first.routablePoints->front().point.y, entrance.y, kStoredPrecisionDegrees);
  }
}

TEST_F(OfflineFixtureRegionTest, PlaceAndStreetQueries) {
  // "lond" is a prefix of London. The answer must be exactly London, then Lindau.
  const auto london = search("lond");
  ASSERT_FALSE(london.empty());
  EXPECT_EQ(london.front().names, std::vector<std::string>{"London"}) << describe(london);
  EXPECT_EQ(london.front().types, std::vector<ResultType>{ResultType::Place});
  // London is expected at 10.7, 50.2, within one stored step.
  expectAt(london.front(), {10.7, 50.2});
  EXPECT_EQ(london.front().descrAddress, "Westshire, Freedonia");
  ASSERT_TRUE(london.front().addresses);
  EXPECT_EQ(london.front().addresses->front().region, "Westshire");
  EXPECT_EQ(london.front().addresses->front().country, "Freedonia");
  // Lindau is one edit away from the prefix and ranks after it.
  ASSERT_EQ(london.size(), 2u) << describe(london);
  EXPECT_EQ(london[1].names, std::vector<std::string>{"Lindau"});

  // A street name alone answers with the Street item, and its locality comes from the street's
  // place.
  const auto street = search("rue de la paix");
  ASSERT_FALSE(street.empty());
  EXPECT_EQ(street.front().names, std::vector<std::string>{"Rue de la Paix"}) << describe(street);
  EXPECT_EQ(street.front().types, std::vector<ResultType>{ResultType::Street});
  ASSERT_TRUE(street.front().addresses);
  EXPECT_EQ(street.front().addresses->front().locality, "London");
}

// Postcode matches come back as the streets that carry the postcode.
TEST_F(OfflineFixtureRegionTest, PostcodeQueryAnswersStreets) {
  // Two postcodes that both belong to a street named Main Street, in different localities.
  for (const auto& [postcode, locality] :
       {std::pair{"62701", "Springfield"}, std::pair{"40110", "London"}}) {
    SCOPED_TRACE(postcode);
    // The query is the postcode followed by a space.
    const auto results = search(std::string(postcode) + " ");
    // Each postcode belongs to one street; its houses make one street item.
    ASSERT_EQ(results.size(), 1u) << describe(results);
    const auto& street = results.front();
    EXPECT_EQ(street.types, std::vector<ResultType>{ResultType::Street});
    EXPECT_EQ(street.names, std::vector<std::string>{"Main Street"});
    ASSERT_TRUE(street.addresses);
    EXPECT_EQ(street.addresses->front().locality, locality);
  }
}

// The houses of a street within the radius, and no others: checked against
// the distance of every fixture point.
TEST_F(OfflineFixtureRegionTest, StreetAddressesAreThoseWithinTheRadius) {
  // One street lookup: the query text, the street it must resolve to, the centre and the radius.
  struct Lookup {
    std::string query;
    std::string street;
    Point center;
    double radius;
  };
  const auto& house30 = pointOf("Main Street", "30", "62701").position;
  // The first two cases share house 30 as a base point. The second moves the centre 0.001 degrees
  // north and widens the radius.
  const Lookup lookups[] = {
      {"Main Street", "Main Street", {house30.x, house30.y}, 260},
      {"Main Street", "Main Street", {house30.x, house30.y + 0.001}, 600},
      {"main st", "Main Street", {10.05, 50.10}, 400},
      {"1st Avenue", "1st Avenue", {10.61, 50.20}, 150},
      // Reaches London's Main Street only.
      {"Main Street", "Main Street", {10.61, 50.105}, 1500},
  };
  for (const auto& lookup : lookups) {
    SCOPED_TRACE(lookup.query + " " + std::to_string(lookup.radius));
    std::multiset<std::string> expected;
    const std::string& streetName = lookup.street;
    // Expected houses come from the fixture itself: each point on the street strictly inside the
    // radius, keyed "number postcode" so equal numbers on same-named streets stay distinct.
    for (const auto& p : fixture::RegionPoints()) {
      const double d = distanceOnEarth(lookup.center, {p.position.x, p.position.y});
      // Far enough from the edge for the stored positions to be on the same side.
      ASSERT_GT(std::abs(d - lookup.radius), 5) << "fixture point too close to the edge";
      if (p.street == streetName && d < lookup.radius)
        expected.insert(p.houseNumber + " " + p.postcode);
    }
    // Guards against a lookup that would pass by returning nothing.
    ASSERT_FALSE(expected.empty());
    std::multiset<std::string> found;
    const auto results = addresses(lookup.query, lookup.center, lookup.radius);
    // Each result is mapped back to a fixture point by street, house number and position within
    // one stored step. That point's postcode then completes the key.
    for (const auto& r : results) {
      EXPECT_EQ(r.types, std::vector<ResultType>{ResultType::Address});
      ASSERT_TRUE(r.addresses && r.addresses->front().houseNumber && r.center);
      EXPECT_EQ(r.addresses->front().street, streetName);
      const auto& house = *r.addresses->front().houseNumber;
      const auto point =
          std::find_if(fixture::RegionPoints().begin(), fixture::RegionPoints().end(),
                       [&](const AddressPoint& p) {
                         return p.street == streetName && p.houseNumber == house &&
                                std::abs(p.position.x - r.center->x) < kStoredPrecisionDegrees &&
                                std::abs(p.position.y - r.center->y) < kStoredPrecisionDegrees;
                       });
      ASSERT_NE(point, fixture::RegionPoints().end()) << describe(results);
      found.insert(house + " " + point->postcode);
    }
    // Multiset equality catches missing houses, extra houses and the same house answered twice.
    EXPECT_EQ(found, expected) << describe(results);
  }
}

// Another writer may start a section that is read through the file at any
// offset: the region answers alike whichever way those sections lie.
TEST_F(OfflineFixtureRegionTest, SectionsReadThroughTheFileMayStartOffWordBoundaries) {
  // The baseline comes from the suite's shared store, which the test's engine is attached to in
  // SetUp.
  const auto original = readingRecordsAndPoints();
  for (const auto& answer : original)
    EXPECT_NE(answer.find('\n'), std::string::npos) << answer << " found nothing";
  // Each layout passes section names to one of the two tile builders and none to the other, so
  // only one tile differs from the baseline per layout.
  const struct {
    const char* what;
    std::vector<std::string> boundary, address;
  } layouts[] = {
      {"polygon-records", {".c_adm_polygons_geometry"}, {}},
      {"address-points", {}, {".c_poi_geometry"}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.what);
    // Each layout is written to its own folder, named after the layout, under the suite's files.
    const auto moved =
        storeWith(files->folder() / layout.what, fixture::RegionBoundaryTile(layout.boundary),
                  fixture::RegionAddressTile(layout.address));
    ASSERT_TRUE(moved);
    // Replaces the engine's tile store and waits for the rescan before asking again.
    attach(moved);
    EXPECT_EQ(readingRecordsAndPoints(), original);
  }
}

}  // namespace
}  // namespace lumora::search
