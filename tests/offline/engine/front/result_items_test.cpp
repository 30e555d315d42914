#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "model/geo_utils.hpp"
#include "offline/engine/front/accumulator.hpp"
#include "offline/engine/front/region_workers.hpp"
#include "offline/engine/front/result_conversion.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace lumora::search {
namespace {

using Hits = ::search::SearchResult;
using ::search::Type;

// Metres per degree of latitude on the offline engine's sphere.
constexpr double kMetresPerDegree = 111226.3;

kvist::Point north(double metres) {
  return {10.5, 50.5 + metres / kMetresPerDegree};
}

template <typename Hit>
Hit hit(uint32_t id, std::string name, kvist::Point center, double score = 0, uint8_t errors = 0) {
  Hit h;
  h.id = id;
  h.name = std::move(name);
  h.center = center;
  h.score = score;
  h.errors = errors;
  return h;
}

Hits::Poi poi(uint32_t id, std::string name, std::string houseNumber, kvist::Point center) {
  auto h = hit<Hits::Poi>(id, std::move(name), center);
  h.houseNumber = std::move(houseNumber);
  h.street = "Main Street";
  return h;
}

Hits hitsOf(std::vector<Hits::Poi> pois, std::vector<Hits::Street> streets,
            std::vector<Hits::Place> places) {
  Hits hits;
  hits.pois = std::move(pois);
  hits.streets = std::move(streets);
  hits.places = std::move(places);
  return hits;
}

class ResultItemsTest : public ::testing::Test {
 protected:
  testsupport::Bytes bytes = fixture::BoundaryTile();
  testsupport::TempFile file{bytes};
  // Two workers over real boundary tiles; hits name the tiles' places by id,
  // so the contexts can look their parents up.
  api::WorkerPlaces first{std::make_shared<::search::AdmBoundariesContext>(file.Fd(), "5-0-0")};
  api::WorkerPlaces second{std::make_shared<::search::AdmBoundariesContext>(file.Fd(), "5-1-1")};

  // The items kept of the workers' runs in this order, with their addresses
  // when asked.
  std::vector<std::string> kept(const std::vector<std::pair<const api::Worker*, Hits>>& runs,
                                size_t keep = std::numeric_limits<size_t>::max(),
                                bool withAddresses = false) {
    api::Accumulator accumulator(10000, keep);
    for (const auto& [worker, result] : runs)
      worker->AppendResults(result, accumulator);
    std::vector<std::string> names;
    for (const auto& item : accumulator.TakeSorted())
      names.push_back(item.id.Serialize() + " " + item.name +
                      (withAddresses ? " | " + item.FormatAddress() : ""));
    return names;
  }
};

TEST_F(ResultItemsTest, NearDuplicatesOfOneWorkerAreDropped) {
  const struct {
    const char* what;
    Hits result;
    bool twoWorkers;
    size_t items;
  } cases[] = {
      {"pois 150 m", hitsOf({poi(0, "Cafe", "", north(0)), poi(1, "Cafe", "", north(150))}, {}, {}),
       false, 1},
      {"pois 250 m", hitsOf({poi(0, "Cafe", "", north(0)), poi(1, "Cafe", "", north(250))}, {}, {}),
       false, 2},
      {"pois 150 m, two workers",
       hitsOf({poi(0, "Cafe", "", north(0)), poi(1, "Cafe", "", north(150))}, {}, {}), true, 2},
      {"house numbers", hitsOf({poi(0, "", "12", north(0)), poi(1, "", "12", north(100))}, {}, {}),
       false, 1},
      {"name equal to a house number",
       hitsOf({poi(0, "12", "", north(0)), poi(1, "", "12", north(100))}, {}, {}), false, 1},
      {"streets 4000 m",
       hitsOf({},
              {hit<Hits::Street>(1, "Main", north(0)), hit<Hits::Street>(2, "Main", north(4000))},
              {}),
       false, 1},
      {"streets 6000 m",
       hitsOf({},
              {hit<Hits::Street>(1, "Main", north(0)), hit<Hits::Street>(2, "Main", north(6000))},
              {}),
       false, 2},
      {"places 9000 m",
       hitsOf(
           {}, {},
           {hit<Hits::Place>(0, "Landia", north(0)), hit<Hits::Place>(1, "Landia", north(9000))}),
       false, 1},
      {"places 11000 m",
       hitsOf(
           {}, {},
           {hit<Hits::Place>(0, "Landia", north(0)), hit<Hits::Place>(1, "Landia", north(11000))}),
       false, 2},
      {"place and poi of one name",
       hitsOf({poi(1, "Landia", "", north(0))}, {}, {hit<Hits::Place>(0, "Landia", north(0))}),
       false, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<const api::Worker*, Hits>> runs = {{&first, c.result}};
    if (c.twoWorkers) runs.push_back({&second, c.result});
    EXPECT_EQ(kept(runs).size(), c.items) << c.what;
  }
  // Places are compared across workers too.
  const Hits place = hitsOf({}, {}, {hit<Hits::Place>(0, "Landia", north(0))});
  const Hits nearPlace = hitsOf({}, {}, {hit<Hits::Place>(1, "Landia", north(9000))});
  EXPECT_EQ(kept({{&first, place}, {&second, nearPlace}}).size(), 1u);
}

TEST_F(ResultItemsTest, ErrorsOutweighScoreAndOrderIsDeterministic) {
  Hits result = hitsOf({},
                       {hit<Hits::Street>(2, "Typo", north(0), 50, 1),
                        hit<Hits::Street>(0, "Exact", north(9000), 1, 0),
                        hit<Hits::Street>(1, "Tie", north(18000), 1, 0)},
                       {});
  const std::vector<std::string> expected = {"DE:street:0 Exact", "DE:street:1 Tie",
                                             "DE:street:2 Typo"};
  EXPECT_EQ(kept({{&first, result}}), expected);
  std::swap(result.streets[1], result.streets[2]);
  EXPECT_EQ(kept({{&first, result}}), expected);
}

// Keeping only the first items in result order keeps exactly the first items
// of keeping all, with their parents, whichever items the cut drops early.
TEST_F(ResultItemsTest, KeepingTheFirstItemsKeepsTheFirstOfAll) {
  std::mt19937 random(26);
  auto center = [&] { return north(std::uniform_real_distribution<double>(0, 40000)(random)); };
  auto score = [&] { return std::uniform_real_distribution<double>(0, 100)(random); };
  auto errors = [&] { return static_cast<uint8_t>(random() % 3); };
  const char* names[] = {"Landia", "Burgton", "Hill", "Main"};
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<const api::Worker*, Hits>> runs;
    for (int run = 0; run < 4; ++run) {
      Hits hits;
      for (int n = 0; n < 30; ++n) {
        // Ids of the fixture tile's places, so that every hit has parents.
        const auto id = static_cast<uint32_t>(random() % 2);
        const char* name = names[random() % 4];
        switch (random() % 3) {
          case 0: {
            auto p = poi(id, name, std::to_string(n % 5), center());
            p.score = score();
            p.errors = errors();
            hits.pois.push_back(p);
            break;
          }
          case 1:
            hits.streets.push_back(hit<Hits::Street>(id, name, center(), score(), errors()));
            break;
          default:
            hits.places.push_back(hit<Hits::Place>(id, name, center(), score(), errors()));
        }
      }
      runs.push_back({run % 2 ? &second : &first, hits});
    }
    const auto all = kept(runs, std::numeric_limits<size_t>::max(), true);
    for (const size_t keep : {0, 1, 3, 10, 60}) {
      const auto first = std::vector<std::string>(
          all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(keep, all.size())));
      EXPECT_EQ(kept(runs, keep, true), first) << "round " << round << ", keep " << keep;
    }
  }

  // A place ranked too low to be kept still drops a later near namesake
  // that would rank first.
  const Hits street = hitsOf({}, {hit<Hits::Street>(0, "Main", north(0), 10)},
                             {hit<Hits::Place>(0, "Landia", north(0), 0)});
  const Hits namesake = hitsOf({}, {}, {hit<Hits::Place>(1, "Landia", north(9000), 50)});
  EXPECT_EQ(kept({{&first, street}, {&second, namesake}}, 1),
            std::vector<std::string>{"DE:street:0 Main"});
}

TEST(ResultItem, IdentifiersAndDescriptionAddresses) {
  EXPECT_EQ((api::ResultItem::ID{"5-17-9", Type::Street, 42}.Serialize()), "5-17-9:street:42");
  EXPECT_EQ((api::ResultItem::ID{"LT", Type::Poi, 0}.Serialize()), "LT:poi:0");
  EXPECT_EQ((api::ResultItem::ID{"LT", Type::Place, 4294967295u}.Serialize()),
            "LT:place:4294967295");
  EXPECT_EQ((api::ResultItem::ID{"x", static_cast<Type>(3), 1}.Serialize()), "x::1");

  const struct {
    std::string houseNumber, street;
    std::vector<std::pair<uint8_t, std::string>> parents;
    const char* address;
  } cases[] = {
      {"12", "Main Street", {{4, "Springfield"}, {8, ""}}, "12 Main Street, Springfield"},
      {"", "Main Street", {{4, "Springfield"}}, "Main Street, Springfield"},
      {"", "", {{4, ""}, {4, "Springfield"}, {16, "Landia"}}, "Springfield, Landia"},
      {"12", "", {}, "12"},
  };
  for (const auto& c : cases) {
    api::ResultItem item;
    item.houseNumber = c.houseNumber;
    item.street = c.street;
    item.parents = c.parents;
    EXPECT_EQ(item.FormatAddress(), c.address);
  }
}

api::ResultItem item(Type type, std::vector<std::pair<uint8_t, std::string>> parents,
                     kvist::Point center = {10, 50}) {
  api::ResultItem i;
  i.id = {"6-0-1", type, 7};
  i.name = "Name";
  i.center = center;
  i.parents = std::move(parents);
  return i;
}

TEST(ResultConversion, ParentsFillAddressFieldsByTheirLowestKindBit) {
  using Field = std::optional<std::string> SearchAddress::*;
  const struct {
    std::vector<std::pair<uint8_t, std::string>> parents;
    std::vector<std::pair<Field, std::string>> fields;
  } cases[] = {
      {{{1, "Old Quarter"}, {2, "Burgton"}, {4, "Hill"}, {8, "North"}, {16, "Landia"}},
       {{&SearchAddress::neighborhood, "Old Quarter"},
        {&SearchAddress::locality, "Burgton"},
        {&SearchAddress::place, "Hill"},
        {&SearchAddress::region, "North"},
        {&SearchAddress::country, "Landia"}}},
      {{{6, "Burgton"}}, {{&SearchAddress::locality, "Burgton"}}},
      {{{8, "North"}, {8, "Far North"}}, {{&SearchAddress::region, "Far North"}}},
      {{{32, "Union"}, {0, "Nowhere"}}, {}},
  };
  for (const auto& c : cases) {
    SearchAddress expected;
    for (const auto& [field, value] : c.fields)
      expected.*field = value;
    std::vector<SearchResult> results;
    std::vector<api::ResultItem> items = {item(Type::Place, c.parents)};
    appendConvertedResults(std::move(items), std::nullopt, 10, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].addresses, std::vector<SearchAddress>{expected});
    EXPECT_FALSE(results[0].distance);
  }
}

TEST(ResultConversion, KindsIdentifiersPointsAndDistances) {
  auto withStreet = item(Type::Poi, {{4, "Springfield"}}, {10, 51.35});  // 150 km north
  withStreet.houseNumber = "12";
  withStreet.street = "Main Street";
  withStreet.entrance = kvist::Point{10.001, 51.35};
  std::vector<api::ResultItem> items = {withStreet, item(Type::Street, {}, {10, 52.7}),  // 300 km
                                        item(Type::Place, {}), item(static_cast<Type>(5), {})};
  std::vector<SearchResult> results;
  const Point origin{10, 50};
  appendConvertedResults(std::move(items), origin, 10, results);
  ASSERT_EQ(results.size(), 4u);

  EXPECT_EQ(results[0].id, "6-0-1:poi:7");
  EXPECT_EQ(results[0].types, std::vector<ResultType>{ResultType::Address});
  EXPECT_EQ(results[0].names, std::vector<std::string>{"Name"});
  EXPECT_EQ(results[0].languages, std::vector<std::string>{"def"});
  EXPECT_EQ(results[0].descrAddress, "12 Main Street, Springfield");
  EXPECT_EQ(results[0].addresses->front().houseNumber, "12");
  EXPECT_EQ(results[0].addresses->front().street, "Main Street");
  EXPECT_EQ(results[0].routablePoints, (std::vector<RoutablePoint>{{{10.001, 51.35}, ""}}));
  EXPECT_EQ(results[0].center, (Point{10, 51.35}));
  const PreciseNearbyDistance flat(origin.y);
  EXPECT_DOUBLE_EQ(*results[0].distance,
                   std::sqrt(flat.squareDistanceKm({10, 51.35}, origin)) * 1000);

  EXPECT_EQ(results[1].types, std::vector<ResultType>{ResultType::Street});
  EXPECT_DOUBLE_EQ(*results[1].distance, distanceOnEarth({10, 52.7}, origin));
  EXPECT_FALSE(results[1].descrAddress);
  EXPECT_FALSE(results[1].routablePoints);
  EXPECT_EQ(results[2].types, std::vector<ResultType>{ResultType::Place});
  EXPECT_TRUE(results[3].types.empty());

  std::vector<SearchResult> limited;
  appendConvertedResults({item(Type::Place, {}), item(Type::Place, {})}, std::nullopt, 1, limited);
  EXPECT_EQ(limited.size(), 1u);
  appendConvertedResults({item(Type::Place, {})}, std::nullopt, 0, limited);
  EXPECT_EQ(limited.size(), 1u);
}

}  // namespace
}  // namespace lumora::search
