/*
 * Tests how the offline front turns worker hits into ranked result items and then into response
 * results. Each worker appends its hits to a shared accumulator. The accumulator drops near
 * namesakes within a distance set per kind, orders items with errors ahead of score, breaks ties
 * by identifier and keeps the first items. The tests compare that process with a rule written out
 * here and check that every order of workers gives the same answer. Other tests cover identifiers,
 * description addresses, and the mapping of parents, entrances and distances into response
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "lumora/model/geo_utils.hpp"
#include "lumora/offline/engine/front/accumulator.hpp"
#include "lumora/offline/engine/front/region_workers.hpp"
#include "lumora/offline/engine/front/result_conversion.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace lumora::search {
namespace {

using Hits = ::search::SearchResult;
using ::search::Type;

// Metres per degree of latitude on the offline engine's sphere.
constexpr double kMetresPerDegree = 111226.3;

// Point due north of (10.5, 50.5) by the given metres on the engine's sphere; north(9000) lies
// about 0.0809 degrees up.
kvist::Point north(double metres) {
  return {10.5, 50.5 + metres / kMetresPerDegree};
}

// Builds a hit of any kind with the fields the accumulator compares; score and errors default to
// 0.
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

// POI hit on Main Street whose house number is kept apart from its name, so cases can set either
// one empty.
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
  // The tile bytes are declared before the temporary file built from them, so they are initialised
  // first.
  testsupport::Bytes bytes = fixture::BoundaryTile();
  testsupport::TempFile file{bytes};
  // Two workers over real boundary tiles; hits name the tiles' places by id,
  // so the contexts can look their parents up.
  api::WorkerPlaces first{std::make_shared<::search::AdmBoundariesContext>(file.Fd(), "5-0-0")};
  // Both workers read the same boundary file under different tile names; ids 0 and 1 are the
  // tile's places, whose parents the contexts can look up.
  api::WorkerPlaces second{std::make_shared<::search::AdmBoundariesContext>(file.Fd(), "5-1-1")};

  using Runs = std::vector<std::pair<const api::Worker*, Hits>>;

  // The items kept of the workers' runs in this order, with their centres'
  // latitudes or their addresses when asked.
  static std::vector<std::string> kept(const Runs& runs,
                                       size_t keep = std::numeric_limits<size_t>::max(),
                                       bool withAddresses = false, bool withLatitudes = false) {
    // 10000 is the namesake distance in metres for places, which the 9 km and 11 km cases below
    // sit on either side of.
    api::Accumulator accumulator(10000, keep);
    for (const auto& [worker, result] : runs)
      worker->AppendResults(result, accumulator);
    std::vector<std::string> names;
    for (const auto& item : accumulator.TakeSorted())
      names.push_back(item.id.Serialize() + " " + item.name +
                      (withLatitudes ? " " + std::to_string(item.center.y) : "") +
                      (withAddresses ? " | " + item.FormatAddress() : ""));
    return names;
  }
};

TEST_F(ResultItemsTest, NearDuplicatesOfOneWorkerAreDropped) {
  // Within one worker, same-named items closer than a distance set per kind collapse to one: POIs
  // between 150 and 250 m, streets between 4 and 6 km, places between 9 and 11 km. A house number
  // matches a name of the same text. A POI and a place of one name are both kept, as are identical
  // POIs from two workers.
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
    // Each case runs on the first worker alone, or on both workers with identical hits.
    Runs runs = {{&first, c.result}};
    if (c.twoWorkers) runs.push_back({&second, c.result});
    EXPECT_EQ(kept(runs).size(), c.items) << c.what;
  }
  // Places are compared across workers too.
  const Hits place = hitsOf({}, {}, {hit<Hits::Place>(0, "Landia", north(0))});
  const Hits nearPlace = hitsOf({}, {}, {hit<Hits::Place>(1, "Landia", north(9000))});
  // Unlike POIs, places 9 km apart are merged even when two different workers supply them.
  EXPECT_EQ(kept({{&first, place}, {&second, nearPlace}}).size(), 1u);
}

TEST_F(ResultItemsTest, ErrorsOutweighScoreAndOrderIsDeterministic) {
  Hits result = hitsOf({},
                       {hit<Hits::Street>(2, "Typo", north(0), 50, 1),
                        hit<Hits::Street>(0, "Exact", north(9000), 1, 0),
                        hit<Hits::Street>(1, "Tie", north(18000), 1, 0)},
                       {});
  // Typo has the highest score but one error, so it ranks last. Exact and Tie are equal in score
  // and errors and fall back to id order, 0 before 1.
  const std::vector<std::string> expected = {"DE:street:0 Exact", "DE:street:1 Tie",
                                             "DE:street:2 Typo"};
  EXPECT_EQ(kept({{&first, result}}), expected);
  // Swapping the input order of the tied streets must not change the output.
  std::swap(result.streets[1], result.streets[2]);
  EXPECT_EQ(kept({{&first, result}}), expected);
}

// The namesake rule written out: every POI and street; places in result
// order, each unless a kept place of its name lies within 10 km; then the
// first `keep`. Items as `kept` describes them with latitudes.
std::vector<std::string> byTheRule(const std::vector<api::ResultItem>& items, size_t keep) {
  std::vector<api::ResultItem> ordered = items;
  // Sorting uses the accumulator's own RanksBefore, so only the dropping and the cut-off are
  // written out here.
  std::sort(ordered.begin(), ordered.end(), api::RanksBefore);
  std::vector<api::ResultItem> answer;
  for (const auto& item : ordered) {
    // A place is compared only with places already kept, never with dropped ones. In a chain A
    // near B near C where B is dropped, C therefore survives.
    const bool beaten = item.id.type == Type::Place &&
                        std::any_of(answer.begin(), answer.end(), [&](const api::ResultItem& kept) {
                          return kept.id.type == Type::Place && kept.name == item.name &&
                                 api::DistanceMetres(kept.center, item.center) < 10000;
                        });
    if (!beaten) answer.push_back(item);
  }
  std::vector<std::string> names;
  // A keep of 0 yields no names; a keep beyond the answer's size yields the whole answer.
  for (size_t i = 0; i < std::min(keep, answer.size()); ++i)
    names.push_back(answer[i].id.Serialize() + " " + answer[i].name + " " +
                    std::to_string(answer[i].center.y));
  return names;
}

// Random runs of four tasks over two workers, in two orders: places of four
// names spread over 40 km (chains of near namesakes abound), POIs and streets
// of names of their own, scores with ties. Every answer follows the rule, and
// keeping the first items keeps exactly the first of all, with their parents.
TEST_F(ResultItemsTest, KeepingTheFirstItemsFollowsTheNamesakeRule) {
  std::mt19937 random(26);
  // Centres spread over 40 km, four times the 10 km namesake distance, so chains of near namesakes
  // form often.
  auto center = [&] { return north(std::uniform_real_distribution<double>(0, 40000)(random)); };
  const char* names[] = {"Landia", "Burgton", "Hill", "Main"};
  for (int round = 0; round < 20; ++round) {
    Runs runs;
    std::vector<api::ResultItem> items;
    for (int run = 0; run < 4; ++run) {
      const api::Worker* worker = run % 2 ? &second : &first;
      Hits hits;
      for (int n = 0; n < 30; ++n) {
        // Ids of the fixture tile's places, so that every hit has parents.
        const auto id = static_cast<uint32_t>(random() % 2);
        // Three type values are drawn; the branches below file any type other than POI or street
        // as a place.
        const auto type = static_cast<Type>(random() % 3);
        // POIs and streets get names unique to their run and position, so only places ever meet
        // namesakes.
        const std::string name = type == Type::Place
                                     ? names[random() % 4]
                                     : "Named " + std::to_string(run) + "/" + std::to_string(n);
        // Scores 0 to 4 and errors 0 or 1 make ties in both common.
        const auto h = hit<Hits::Item>(id, name, center(), static_cast<double>(random() % 5),
                                       static_cast<uint8_t>(random() % 2));
        if (type == Type::Poi) {
          hits.pois.push_back({h, "", ""});
        } else if (type == Type::Street) {
          hits.streets.push_back({h});
        } else {
          hits.places.push_back({h});
        }
        api::ResultItem item;
        item.id = {worker->Name(), type, id};
        item.name = name;
        // Errors are folded into the expected score with weight 1e8, so one error outweighs any
        // score gap of at most 4 here.
        item.score = h.score - 1e8 * h.errors;
        item.center = h.center;
        items.push_back(item);
      }
      runs.push_back({worker, hits});
    }
    for (const bool reversed : {false, true}) {
      // The runs are reversed in place, so the second pass sees the reversed order and must give
      // the same answers.
      if (reversed) std::reverse(runs.begin(), runs.end());
      // Every item kept, with addresses, serves as the baseline that each cut-off must be a prefix
      // of.
      const auto all = kept(runs, std::numeric_limits<size_t>::max(), true);
      for (const size_t keep : {0, 1, 3, 10, 60, 200}) {
        const auto what = "round " + std::to_string(round) + ", keep " + std::to_string(keep);
        // Shown with latitudes and without addresses, the kept items must equal the written-out
        // rule for every keep.
        EXPECT_EQ(kept(runs, keep, false, true), byTheRule(items, keep)) << what;
        const auto firstOfAll = std::vector<std::string>(
            all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(keep, all.size())));
        // Shown with addresses, cutting short must keep exactly the leading items of the full
        // answer with the same parents, so the cut changes no item's address.
        EXPECT_EQ(kept(runs, keep, true), firstOfAll) << what;
      }
    }
  }
}

// Item with only region, type, id, name, centre and score set; parents and address fields stay
// empty.
api::ResultItem rankedItem(Type type, std::string region, uint32_t id, std::string name,
                           kvist::Point center, double score) {
  api::ResultItem item;
  item.id = {std::move(region), type, id};
  item.name = std::move(name);
  item.center = center;
  item.score = score;
  return item;
}

api::ResultItem place(std::string region, uint32_t id, std::string name, kvist::Point center,
                      double score) {
  return rankedItem(Type::Place, std::move(region), id, std::move(name), center, score);
}

// The answer of an accumulator handed the workers' items in this order, each
// worker's at once, as its task hands them in.
std::vector<std::string> answerOf(const std::vector<std::vector<api::ResultItem>>& workers,
                                  const std::vector<size_t>& order, size_t keep,
                                  double threshold = 10000) {
  api::Accumulator accumulator(threshold, keep);
  for (const size_t worker : order) {
    std::vector<api::Accumulator::Candidate> candidates;
    for (const auto& item : workers[worker])
      candidates.push_back({item.id.type, item, candidates.size()});
    // Admit sees the whole batch before Keep takes it by move, in the order a task hands its items
    // in.
    accumulator.Admit(candidates);
    accumulator.Keep(std::move(candidates));
  }
  std::vector<std::string> ids;
  for (const auto& item : accumulator.TakeSorted())
    ids.push_back(item.id.Serialize());
  return ids;
}

TEST(Accumulator, EveryOrderOfTheWorkersGivesOneAnswer) {
  // NaN scores and a NaN centre check that values that are not numbers still give one answer in
  // every order.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const kvist::Point nowhere{kNaN, kNaN};
  // Cases: a division and its copy are dropped in favour of a higher-scoring same-named city 6.5
  // km away. Copies of place 7 from two tiles keep the one scoring 4. Place 0 beats place 1 on id
  // at equal score. In a chain, place 2 survives because place 1 near it was dropped. Place 2, 11
  // km from place 1, is kept. A NaN score ranks after every number, so place 0 falls behind place
  // 1 five km away and is dropped.
  const struct {
    const char* what;
    std::vector<std::vector<api::ResultItem>> workers;
    // The full answer; every smaller keep must give its prefix.
    std::vector<std::string> answer;
  } cases[] = {
      {"a division scoring lower than its city, 6.5 km away",
       {{place("ES", 4, "Madrid", north(0), -6.9956)},
        {place("ES", 9, "Madrid", north(0), -6.9956)},
        {place("ES", 2, "Madrid", north(6500), -1.7956)}},
       {"ES:place:2"}},
      {"copies of one place, the address tile's scoring 3.0 more",
       {{place("ES", 7, "Spain", north(0), 1), rankedItem(Type::Poi, "ES", 1, "Spa", north(0), 2)},
        {place("6-0-1", 7, "Spain", north(0), 4),
         rankedItem(Type::Street, "6-0-1", 3, "Spain Road", north(0), 1)}},
       {"6-0-1:place:7", "ES:poi:1", "6-0-1:street:3"}},
      {"equal scores, by identifier",
       {{place("DE", 1, "Landia", north(0), 2)},
        {place("DE", 0, "Landia", north(9000), 2)},
        {rankedItem(Type::Poi, "DE", 5, "Landia", north(0), 2)}},
       {"DE:poi:5", "DE:place:0"}},
      {"a chain: A near B, B near C, A far from C",
       {{place("DE", 1, "Landia", north(9000), 2)},
        {place("DE", 2, "Landia", north(18000), 1)},
        {place("DE", 0, "Landia", north(0), 3)}},
       {"DE:place:0", "DE:place:2"}},
      {"9 km apart one, 11 km apart two",
       {{place("DE", 0, "Landia", north(0), 1)},
        {place("DE", 1, "Landia", north(9000), 3)},
        {place("DE", 2, "Landia", north(20000), 2)}},
       {"DE:place:1", "DE:place:2"}},
      {"a score or centre that is not a number",
       {{place("DE", 0, "Landia", north(0), kNaN),
         rankedItem(Type::Poi, "DE", 3, "Cafe", north(0), kNaN)},
        {place("DE", 1, "Landia", north(5000), 0)},
        {place("DE", 2, "Landia", nowhere, 1)}},
       {"DE:place:2", "DE:place:1", "DE:poi:3"}},
  };
  for (const auto& c : cases) {
    std::vector<size_t> order(c.workers.size());
    // Starting from the sorted order lets next_permutation walk through every order of the
    // workers.
    std::iota(order.begin(), order.end(), 0);
    do {
      // Keeps from 0 up to one past the answer's length each give the matching prefix.
      for (size_t keep = 0; keep <= c.answer.size() + 1; ++keep) {
        const auto first = std::vector<std::string>(
            c.answer.begin(),
            c.answer.begin() + static_cast<std::ptrdiff_t>(std::min(keep, c.answer.size())));
        EXPECT_EQ(answerOf(c.workers, order, keep), first) << c.what << ", keep " << keep;
      }
      EXPECT_EQ(answerOf(c.workers, order, std::numeric_limits<size_t>::max()), c.answer) << c.what;
    } while (std::next_permutation(order.begin(), order.end()));
  }

  // A namesake exactly the threshold away is kept.
  const auto a = place("DE", 0, "Landia", north(0), 1);
  const auto b = place("DE", 1, "Landia", north(10000), 2);
  // The threshold equals the two places' exact distance, so being exactly that far apart does not
  // count as near; both stay, with b first on score.
  EXPECT_EQ(answerOf({{a}, {b}}, {0, 1}, 10, api::DistanceMetres(a.center, b.center)),
            (std::vector<std::string>{"DE:place:1", "DE:place:0"}));
}

TEST(ResultItem, IdentifiersAndDescriptionAddresses) {
  // Identifiers join the tile or region name, a type word and the id with colons. The full 32-bit
  // id prints in decimal, and a type value without a word leaves the middle empty.
  EXPECT_EQ((api::ResultItem::ID{"5-17-9", Type::Street, 42}.Serialize()), "5-17-9:street:42");
  EXPECT_EQ((api::ResultItem::ID{"LT", Type::Poi, 0}.Serialize()), "LT:poi:0");
  EXPECT_EQ((api::ResultItem::ID{"LT", Type::Place, 4294967295u}.Serialize()),
            "LT:place:4294967295");
  EXPECT_EQ((api::ResultItem::ID{"x", static_cast<Type>(3), 1}.Serialize()), "x::1");

  // Addresses join the house number and street with a space, then parents with commas. Parents
  // with empty names are skipped, and with no parents only the house number remains.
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

// Item in tile 6-0-1 with id 7 and the name Name; its centre defaults to (10, 50).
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
  // Each parent fills the field of its lowest set kind bit: 1 neighborhood, 2 locality, 4 place, 8
  // region, 16 country. Kind 6 has lowest bit 2, so it fills locality. A later parent of the same
  // bit overwrites an earlier one, and kinds 32 and 0 fill nothing.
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
    // With no origin, results carry no distance; the limit of 10 leaves the single item in.
    appendConvertedResults(std::move(items), std::nullopt, 10, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].addresses, std::vector<SearchAddress>{expected});
    EXPECT_FALSE(results[0].distance);
  }
}

TEST(ResultConversion, KindsIdentifiersPointsAndDistances) {
  // 1.35 degrees north of the origin, about 150 km.
  auto withStreet = item(Type::Poi, {{4, "Springfield"}}, {10, 51.35});  // 150 km north
  withStreet.houseNumber = "12";
  withStreet.street = "Main Street";
  withStreet.entrance = kvist::Point{10.001, 51.35};
  std::vector<api::ResultItem> items = {withStreet, item(Type::Street, {}, {10, 52.7}),  // 300 km
                                        item(Type::Place, {}), item(static_cast<Type>(5), {})};
  std::vector<SearchResult> results;
  const Point origin{10, 50};
  // The limit of 10 exceeds the four items, so each is converted.
  appendConvertedResults(std::move(items), origin, 10, results);
  ASSERT_EQ(results.size(), 4u);

  EXPECT_EQ(results[0].id, "6-0-1:poi:7");
  EXPECT_EQ(results[0].types, std::vector<ResultType>{ResultType::Address});
  EXPECT_EQ(results[0].names, std::vector<std::string>{"Name"});
  EXPECT_EQ(results[0].languages, std::vector<std::string>{"def"});
  EXPECT_EQ(results[0].descrAddress, "12 Main Street, Springfield");
  EXPECT_EQ(results[0].addresses->front().houseNumber, "12");
  EXPECT_EQ(results[0].addresses->front().street, "Main Street");
  // The entrance becomes the only routable point, with an empty name.
  EXPECT_EQ(results[0].routablePoints, (std::vector<RoutablePoint>{{{10.001, 51.35}, ""}}));
  EXPECT_EQ(results[0].center, (Point{10, 51.35}));
  const PreciseNearbyDistance flat(origin.y);
  // At 150 km the POI's distance matches the flat approximation around the origin's latitude, with
  // kilometres scaled to metres.
  EXPECT_DOUBLE_EQ(*results[0].distance,
                   std::sqrt(flat.squareDistanceKm({10, 51.35}, origin)) * 1000);

  EXPECT_EQ(results[1].types, std::vector<ResultType>{ResultType::Street});
  // The street 300 km away matches distanceOnEarth, and a street gets no description address or
  // routable points.
  EXPECT_DOUBLE_EQ(*results[1].distance, distanceOnEarth({10, 52.7}, origin));
  EXPECT_FALSE(results[1].descrAddress);
  EXPECT_FALSE(results[1].routablePoints);
  EXPECT_EQ(results[2].types, std::vector<ResultType>{ResultType::Place});
  // Type value 5 maps to no result type, yet still produces a result.
  EXPECT_TRUE(results[3].types.empty());

  std::vector<SearchResult> limited;
  // A limit of 1 keeps only the first of two items, and a limit of 0 appends nothing.
  appendConvertedResults({item(Type::Place, {}), item(Type::Place, {})}, std::nullopt, 1, limited);
  EXPECT_EQ(limited.size(), 1u);
  appendConvertedResults({item(Type::Place, {})}, std::nullopt, 0, limited);
  EXPECT_EQ(limited.size(), 1u);
}

}  // namespace
}  // namespace lumora::search
