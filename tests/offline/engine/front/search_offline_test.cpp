#include "lumora/offline/engine/front/search_offline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "lumora/offline/engine/context/id_set.hpp"
#include "lumora/offline/engine/front/tile_coverage.hpp"
#include "lumora/platform/common/log.hpp"
#include "tests/offline/engine/front/front_fixture.hpp"
#include "tests/support/common_log_capture.hpp"
#include "tests/support/failing_reads.hpp"
#include "tests/support/telemetry_test_support.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace lumora::search {
namespace {

using common::TileCoord;
using fixture::requestOf;
using ResultT = SearchOffline::ResultT;
using Request = ResultT (SearchOffline::*)(SearchResponse&, const SearchOffline::Reservation&);

const TileCoord kBoundary{5, 0, 0};
const TileCoord kOtherBoundary{5, 1, 1};
const TileCoord kAddress{6, 0, 1};       // under 5/0/0
const TileCoord kOtherAddress{6, 2, 2};  // under 5/1/1

TEST(TileCoverage, KindsAndNamesOfTiles) {
  const struct {
    TileCoord tile;
    bool boundary;
    const char* name;
  } cases[] = {
      {{0, 0, 0}, true, "0-0-0"},  {{5, 17, 9}, true, "5-17-9"},
      {{6, 0, 0}, true, "6-0-0"},  {{6, 0, 1}, false, "6-0-1"},
      {{6, 1, 0}, false, "6-1-0"}, {{14, 4294967295u, 7}, false, "14-4294967295-7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isBoundaryTile(c.tile), c.boundary) << c.name;
    EXPECT_EQ(toString(c.tile), c.name);
  }
}

TEST(TileCoverage, NearestBoundaryAncestorAtZoomFiveToOne) {
  const struct {
    std::vector<TileCoord> boundaries;
    TileCoord tile;
    std::optional<TileCoord> parent;
  } cases[] = {
      {{}, {14, 100, 100}, std::nullopt},
      {{{3, 0, 0}, {5, 3, 3}}, {14, 1600, 1700}, TileCoord{5, 3, 3}},  // nearest wins
      {{{3, 0, 0}}, {14, 1600, 1700}, TileCoord{3, 0, 0}},
      {{{0, 0, 0}}, {14, 1600, 1700}, std::nullopt},  // zoom 0 is never a parent
      {{{6, 0, 0}}, {7, 0, 1}, std::nullopt},         // nor is 6/0/0
      {{{5, 0, 0}}, {6, 0, 1}, TileCoord{5, 0, 0}},
  };
  for (const auto& c : cases) {
    std::map<TileCoord, int> table;
    for (const auto& tile : c.boundaries)
      table[tile] = 0;
    auto found = kvist::util::TileCoverage::FindParentBoundary(table, c.tile);
    if (c.parent) {
      ASSERT_NE(found, table.end()) << toString(c.tile);
      EXPECT_EQ(found->first, *c.parent) << toString(c.tile);
    } else {
      EXPECT_EQ(found, table.end()) << toString(c.tile);
    }
  }
}

class SearchOfflineTest : public ::testing::Test {
 protected:
  fixture::TileFiles files;
  std::shared_ptr<test::RecordingPlatformClient> client =
      std::make_shared<test::RecordingPlatformClient>();
  SearchOffline front{"places", "1", std::make_shared<SearchOfflineEventsSender>(client)};
  common::SharedTileData boundary = files.File(fixture::BoundaryTile());
  common::SharedTileData address = files.File(fixture::AddressTile());

  const api::Worker* workerOf(const TileCoord& tile) {
    auto state = front.tileState(tile);
    return state ? state->worker : nullptr;
  }
  uint64_t refCountOf(const TileCoord& tile) {
    auto state = front.tileState(tile);
    return state ? state->refCount : 0;
  }
  size_t updateEvents() {
    size_t count = 0;
    for (const auto& event : client->events())
      count += event.text.find("search.offline.update_region") != std::string::npos;
    return count;
  }
};

TEST_F(SearchOfflineTest, BoundaryTilesGetPlacesWorkersUntilAnAddressTileHangsUnderThem) {
  ASSERT_TRUE(front.addOrUpdateRegion("r", {{kBoundary, boundary}, {{6, 0, 0}, boundary}}).empty());
  EXPECT_NE(workerOf(kBoundary), nullptr);
  EXPECT_EQ(workerOf(kBoundary)->Name(), "DE");
  EXPECT_NE(workerOf({6, 0, 0}), nullptr);  // 6/0/0 is a boundary tile
  const api::Worker* other = workerOf({6, 0, 0});

  ASSERT_TRUE(front
                  .addOrUpdateRegion(
                      "r", {{kBoundary, boundary}, {{6, 0, 0}, boundary}, {kAddress, address}})
                  .empty());
  EXPECT_EQ(workerOf(kBoundary), nullptr);
  ASSERT_NE(workerOf(kAddress), nullptr);
  EXPECT_EQ(workerOf(kAddress)->Name(), "6-0-1");
  EXPECT_EQ(workerOf({6, 0, 0}), other);
  EXPECT_EQ(front.workerCount(), 2u);

  ASSERT_TRUE(front.addOrUpdateRegion("r", {{kBoundary, boundary}, {{6, 0, 0}, boundary}}).empty());
  EXPECT_NE(workerOf(kBoundary), nullptr);
  EXPECT_FALSE(front.tileState(kAddress));
  EXPECT_EQ(front.workerCount(), 2u);
}

// Places workers of equal (here empty) names are told apart by identity.
TEST_F(SearchOfflineTest, PlacesWorkerOfTheRightTileGoes) {
  auto unnamed = files.File(fixture::BoundaryTile(""));
  auto unnamedToo = files.File(fixture::BoundaryTile(""));
  front.addOrUpdateRegion("r", {{kBoundary, unnamed}, {kOtherBoundary, unnamedToo}});
  const api::Worker* first = workerOf(kBoundary);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(workerOf(kOtherBoundary), nullptr);
  front.addOrUpdateRegion(
      "r", {{kBoundary, unnamed}, {kOtherBoundary, unnamedToo}, {kOtherAddress, address}});
  EXPECT_EQ(workerOf(kBoundary), first);
  EXPECT_EQ(workerOf(kOtherBoundary), nullptr);
  EXPECT_EQ(front.workerCount(), 2u);
  // Repeated updates add no further places workers.
  front.addOrUpdateRegion(
      "r", {{kBoundary, unnamed}, {kOtherBoundary, unnamedToo}, {kOtherAddress, address}});
  EXPECT_EQ(front.workerCount(), 2u);
}

TEST_F(SearchOfflineTest, RepeatedIdenticalUpdateKeepsEveryWorker) {
  const VariantTiles tiles = {{kBoundary, boundary}, {kAddress, address}};
  front.addOrUpdateRegion("r", tiles);
  const api::Worker* addressWorker = workerOf(kAddress);
  ASSERT_NE(addressWorker, nullptr);
  EXPECT_TRUE(front.addOrUpdateRegion("r", tiles).empty());
  EXPECT_EQ(workerOf(kAddress), addressWorker);
  EXPECT_EQ(front.workerCount(), 1u);
  EXPECT_EQ(refCountOf(kAddress), 1u);
  EXPECT_EQ(updateEvents(), 2u);

  // New data for the boundary tile rebuilds the address worker over it.
  auto reloaded = files.File(fixture::BoundaryTile());
  front.addOrUpdateRegion("r", {{kBoundary, reloaded}, {kAddress, address}});
  EXPECT_NE(workerOf(kAddress), nullptr);
  EXPECT_NE(workerOf(kAddress), addressWorker);
  EXPECT_EQ(workerOf(kBoundary), nullptr);
}

TEST_F(SearchOfflineTest, SharedTilesLiveUntilTheLastRegionLetsGo) {
  front.addOrUpdateRegion("a", {{kBoundary, boundary}, {kAddress, address}});
  front.addOrUpdateRegion("b", {{kBoundary, boundary}});
  EXPECT_EQ(refCountOf(kBoundary), 2u);
  EXPECT_EQ(refCountOf(kAddress), 1u);

  front.removeRegion("a");
  EXPECT_EQ(refCountOf(kBoundary), 1u);
  EXPECT_NE(workerOf(kBoundary), nullptr);  // its places worker is back
  EXPECT_FALSE(front.tileState(kAddress));

  front.removeRegion("b");
  EXPECT_FALSE(front.tileState(kBoundary));
  EXPECT_EQ(front.workerCount(), 0u);
  front.removeRegion("b");  // unknown now: no event
  EXPECT_EQ(updateEvents(), 4u);
}

// A tile that failed for one region and opened for another counts both.
TEST_F(SearchOfflineTest, TileOpenedAfterFailingCountsEveryRegionHoldingIt) {
  const auto errors = front.addOrUpdateRegion("a", {{kBoundary, fixture::TileFiles::Blob()}});
  EXPECT_EQ(errors, (std::vector<SearchOffline::TileError>{{"5-0-0", "in get<T>()"}}));
  EXPECT_FALSE(front.tileState(kBoundary));
  front.addOrUpdateRegion("b", {{kBoundary, boundary}});
  EXPECT_EQ(refCountOf(kBoundary), 2u);
  front.removeRegion("a");
  EXPECT_NE(workerOf(kBoundary), nullptr);  // "b" still holds it
  front.removeRegion("b");
  EXPECT_FALSE(front.tileState(kBoundary));
  front.removeRegion("a");
  EXPECT_EQ(front.workerCount(), 0u);
}

TEST_F(SearchOfflineTest, BrokenTilesReportTheirErrorAndLeaveTheOthersIndexed) {
  auto bytes = fixture::BoundaryTile();
  auto truncated = files.File(testsupport::Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
  testsupport::ContainerWriter noMeta;
  noMeta.Add(".c_other", {1, 2, 3, 4});
  const auto errors = front.addOrUpdateRegion("r", {{kBoundary, boundary},
                                                    {kOtherBoundary, truncated},
                                                    {kAddress, files.File(noMeta.Build())},
                                                    {{6, 1, 0}, fixture::TileFiles::Blob()},
                                                    {{6, 1, 1}, address}});
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].first, "5-1-1");
  EXPECT_FALSE(errors[0].second.empty());
  EXPECT_EQ(errors[1].first, "6-0-1");
  EXPECT_EQ(errors[1].second.rfind("Tag not found: .c_meta", 0), 0u) << errors[1].second;
  EXPECT_EQ(errors[2], (SearchOffline::TileError{"6-1-0", "in get<T>()"}));
  EXPECT_FALSE(front.tileState(kOtherBoundary));
  EXPECT_FALSE(front.tileState(kAddress));
  EXPECT_NE(workerOf({6, 1, 1}), nullptr);
  // A failed tile is tried again, and reported again, at the next update.
  EXPECT_EQ(
      front.addOrUpdateRegion("r", {{kBoundary, boundary}, {kOtherBoundary, truncated}}).size(),
      1u);
}

TEST_F(SearchOfflineTest, AddressTileWithoutBoundaryAncestorIsRecordedWithoutWorker) {
  EXPECT_TRUE(front.addOrUpdateRegion("r", {{{0, 0, 0}, boundary}, {kAddress, address}}).empty());
  ASSERT_TRUE(front.tileState(kAddress));
  EXPECT_EQ(workerOf(kAddress), nullptr);
  // A boundary ancestor arriving later gives it a worker.
  front.addOrUpdateRegion("r", {{{0, 0, 0}, boundary}, {kBoundary, boundary}, {kAddress, address}});
  EXPECT_NE(workerOf(kAddress), nullptr);
}

std::string errorText(const SearchResponse& response) {
  if (response.results) return "<no error>";
  if (const auto* internal = std::get_if<InternalError>(&response.results.error()))
    return internal->message;
  return "<other error>";
}

TEST_F(SearchOfflineTest, RequestsMissingWhatTheyReadAnswerWithoutSearching) {
  const Point inside{10.5, 50.5};
  const struct {
    Request call;
    SearchResponse response;
    const char* error;
  } cases[] = {
      {&SearchOffline::doSearch, requestOf(""), "Empty query"},
      {&SearchOffline::doReverse, requestOf(""), "Proximity not set"},
      {&SearchOffline::getAddresses, requestOf("Main Street"), "Proximity not set"},
      {&SearchOffline::getAddresses, requestOf("Main Street", inside), "Radius not set"},
  };
  front.addOrUpdateRegion("r", {{kBoundary, boundary}});
  const size_t eventsBefore = client->events().size();
  for (auto c : cases) {
    EXPECT_EQ((front.*c.call)(c.response, std::nullopt), ResultT::HasError);
    EXPECT_EQ(errorText(c.response), c.error);
  }
  EXPECT_EQ(client->events().size(), eventsBefore);
}

std::vector<std::string> idsAndNames(const SearchResponse& response) {
  std::vector<std::string> lines;
  if (!response.results) return {"error: " + errorText(response)};
  for (const auto& result : *response.results)
    lines.push_back(result.id + " " + result.names.front());
  return lines;
}

TEST_F(SearchOfflineTest, ForwardAndStreetAddressSearchesOverEveryKindOfTile) {
  auto response = requestOf("Berlin");
  EXPECT_EQ(front.doSearch(response), ResultT::Done);  // no tiles: nothing to find
  EXPECT_TRUE(response.results && response.results->empty());

  front.addOrUpdateRegion("r", {{kBoundary, boundary}});
  response = requestOf("Potsdam");
  EXPECT_EQ(front.doSearch(response), ResultT::Done);
  EXPECT_EQ(idsAndNames(response), std::vector<std::string>{"DE:place:3 Potsdam"});

  front.addOrUpdateRegion("r", {{kBoundary, boundary}, {kAddress, address}});
  response = requestOf("Main Street 12");
  EXPECT_EQ(front.doSearch(response), ResultT::Done);
  ASSERT_TRUE(response.results && !response.results->empty()) << errorText(response);
  EXPECT_EQ(response.results->front().names, std::vector<std::string>{"12 Main Street"});
  EXPECT_EQ(response.results->front().descrAddress, "12 Main Street, Berlin, Brandenburg");

  response = requestOf("Oak Road", Point{10.8, 50.8}, 500);
  EXPECT_EQ(front.getAddresses(response), ResultT::Done);
  ASSERT_TRUE(response.results) << errorText(response);
  ASSERT_EQ(response.results->size(), 1u);
  EXPECT_EQ(response.results->front().addresses->front().houseNumber, "5");
  response = requestOf("Oak Road", Point{10.1, 50.1}, 500);  // too far from Oak Road
  EXPECT_EQ(front.getAddresses(response), ResultT::Done);
  EXPECT_TRUE(response.results && response.results->empty());

  response = requestOf("", Point{40, 40});  // outside every tile
  EXPECT_EQ(front.doReverse(response), ResultT::Done);
  EXPECT_TRUE(response.results && response.results->empty());
}

// The tile tasks of a query finish in any order; of namesakes within 10 km
// the first in result order stays, so the city outranks the division that
// shares its name, 2.8 km away in one tile and 6.4 km in the other.
TEST_F(SearchOfflineTest, ANamesakeDivisionNeverDisplacesItsCity) {
  front.addOrUpdateRegion("r", {{kBoundary, files.File(fixture::ValeTile(10.9, false))},
                                {kOtherBoundary, files.File(fixture::ValeTile(10.95, true))}});
  for (int round = 0; round < 50; ++round) {
    auto response = requestOf("Vale");
    ASSERT_EQ(front.doSearch(response), ResultT::Done);
    ASSERT_EQ(idsAndNames(response), std::vector<std::string>{"DE:place:1 Vale"})
        << "round " << round;
  }
}

// A boundary tile whose names file "potsdam" under an id that no id value holds.
testsupport::Bytes BoundaryTileWithIdBeyondIdValues() {
  testsupport::ContainerWriter out;
  testsupport::AddBoundaryTile(out, enginetest::Boundaries());
  testsupport::AddTrie(out, ".c_adm_polygons_search",
                       {{"potsdam", testsupport::DeltaSet({idset::kMaxId + 1})}});
  return out.Build();
}

// A boundary tile whose fourth place is "Potsdamer Platz", filed for France.
testsupport::Bytes BoundaryTileBeside() {
  auto spec = enginetest::Boundaries();
  spec.meta.countryCodes = "FR";
  spec.places[3].name = "Potsdamer Platz";
  return testsupport::BoundaryTileBytes(spec);
}

// A tile damaged from the start or changed in place under a loaded region
// (truncated by another process, a full disk): the search that meets it
// answers nothing from it, later searches skip it, the tile beside it still
// answers, and the failure is logged once with the tile's name.
TEST(DamagedTiles, AnswerNothingAndAreLoggedOnce) {
  const struct {
    const char* what;
    bool badIds;
    int cutFile;  // 1: the boundary tile's file, 2: the address tile's, 0: none
    double kept;
    const char* logged;
  } cases[] = {
      {"address tile cut in half", false, 2, 0.5, "6-0-1"},
      {"address tile emptied", false, 2, 0, "6-0-1"},
      {"boundary tile above it cut", false, 1, 0.9, "5-0-0"},
      {"id beyond id values", true, 0, 1, "5-0-0"},
  };
  for (const auto& c : cases) {
    fixture::TileFiles files;
    SearchOffline front("places", "1", nullptr);
    const auto boundary =
        files.File(c.badIds ? BoundaryTileWithIdBeyondIdValues() : fixture::BoundaryTile());
    const auto address = files.File(fixture::AddressTile());
    const auto beside = files.File(BoundaryTileBeside());
    ASSERT_TRUE(front
                    .addOrUpdateRegion(
                        "r", {{kBoundary, boundary}, {kAddress, address}, {kOtherBoundary, beside}})
                    .empty())
        << c.what;
    auto response = requestOf("Potsdam");
    if (c.cutFile != 0) {
      ASSERT_EQ(front.doSearch(response), ResultT::Done);
      ASSERT_EQ(idsAndNames(response).size(), 2u) << c.what;
      const auto path = files.PathOf(c.cutFile);
      const auto size = static_cast<double>(std::filesystem::file_size(path));
      std::filesystem::resize_file(path, static_cast<uintmax_t>(size * c.kept));
    }
    testsupport::CommonLogCapture log;
    for (int search = 0; search < 3; ++search) {
      response = requestOf("Potsdam");
      EXPECT_EQ(front.doSearch(response), ResultT::Done) << c.what;
      EXPECT_EQ(idsAndNames(response), std::vector<std::string>{"FR:place:3 Potsdamer Platz"})
          << c.what;
    }
    EXPECT_EQ(log.count("is damaged", c.logged), 1u) << c.what;
  }
}

// The names and addresses a forward search finds.
std::vector<std::string> found(SearchOffline& front, const std::string& query) {
  auto response = requestOf(query);
  if (front.doSearch(response) != ResultT::Done || !response.results) return {"no answer"};
  std::vector<std::string> lines;
  for (const auto& result : *response.results)
    lines.push_back(result.names.front() + " | " + result.descrAddress.value_or(""));
  return lines;
}

// An address tile with "12 Elm Road" or "12 Ash Lane" in Mitte: of one size.
testsupport::Bytes StreetTile(const std::string& street) {
  return enginetest::Tiles::Build(
      enginetest::AddressTile({{{10.1, 50.1}, std::nullopt, street, "12", "10115"}}));
}

// Writes the bytes over the file's own, keeping its size.
void RewriteInPlace(const std::filesystem::path& path, const testsupport::Bytes& bytes) {
  std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A tile rewritten in place by another tile of its size: the bytes held in
// memory and those read through the file would give an answer neither tile
// gives, so it answers nothing until its region delivers it again.
TEST(ChangedTiles, ATileRewrittenAtItsSizeAnswersNothingUntilDeliveredAgain) {
  const auto elm = StreetTile("Elm Road");
  const auto ash = StreetTile("Ash Lane");
  ASSERT_EQ(elm.size(), ash.size());
  fixture::TileFiles files;
  SearchOffline front("places", "1", nullptr);
  const auto boundary = files.File(fixture::BoundaryTile());
  const auto address = files.File(elm);
  // Downloaded an hour ago, so the rewrite shows however coarse the clock.
  std::filesystem::last_write_time(
      files.PathOf(2), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(front.addOrUpdateRegion("r", {{kBoundary, boundary}, {kAddress, address}}).empty());
  const std::vector<std::string> elmRoad{"12 Elm Road | 12 Elm Road, Berlin, Brandenburg",
                                         "Elm Road | Berlin, Brandenburg"};
  const std::vector<std::string> ashLane{"12 Ash Lane | 12 Ash Lane, Berlin, Brandenburg",
                                         "Ash Lane | Berlin, Brandenburg"};
  ASSERT_EQ(found(front, "elm road 12"), elmRoad);

  RewriteInPlace(files.PathOf(2), ash);
  testsupport::CommonLogCapture log;
  for (const char* query : {"elm road 12", "ash lane 12", "elm road 12"})
    EXPECT_EQ(found(front, query), std::vector<std::string>{}) << query;
  EXPECT_EQ(log.count("is damaged", "6-0-1"), 1u);

  ASSERT_TRUE(
      front.addOrUpdateRegion("r", {{kBoundary, boundary}, {kAddress, files.File(ash)}}).empty());
  EXPECT_EQ(found(front, "ash lane 12"), ashLane);
}

// A failed system read fails the search for that tile only: the next search
// reads the tile again, and a run of failures is logged once.
TEST(FailedReads, FailOnlyTheSearchesThatMeetThem) {
  for (const int failing : {1, 2}) {  // the boundary tile's file, the address tile's
    SCOPED_TRACE(failing);
    fixture::TileFiles files;
    SearchOffline front("places", "1", nullptr);
    const auto boundary = files.File(fixture::BoundaryTile());
    const auto address = files.File(fixture::AddressTile());
    ASSERT_TRUE(front.addOrUpdateRegion("r", {{kBoundary, boundary}, {kAddress, address}}).empty());
    testsupport::CommonLogCapture log;
    {
      const testsupport::FailingReads failure(files.PathOf(failing));
      for (int search = 0; search < 2; ++search)
        EXPECT_EQ(found(front, "main street 12"), std::vector<std::string>{});
    }
    EXPECT_EQ(log.count("could not be read", "6-0-1"), 1u);
    EXPECT_EQ(log.count("is damaged"), 0u);
    const std::vector<std::string> mainStreet{
        "12 Main Street | 12 Main Street, Berlin, Brandenburg",
        "Main Street | Berlin, Brandenburg"};
    EXPECT_EQ(found(front, "main street 12"), mainStreet);
  }
}

// A region delivered again, with the same tiles or newer copies of them,
// while a request searches: every answer comes whole from the old tiles or
// the new ones, never from neither.
TEST(RegionsDeliveredAgain, EverySearchAnswersFromTheOldTilesOrTheNew) {
  constexpr int kSearches = 300;
  const struct {
    const char* what;
    bool newBoundary;
    bool newAddress;
  } cases[] = {
      {"the same tiles", false, false},
      {"a newer address tile", false, true},
      {"a newer boundary tile", true, false},
      {"both tiles newer", true, true},
  };
  const std::vector<std::string> mainStreet{"12 Main Street | 12 Main Street, Berlin, Brandenburg",
                                            "Main Street | Berlin, Brandenburg"};
  for (const auto& c : cases) {
    fixture::TileFiles files;
    SearchOffline front("places", "1", nullptr);
    // Two copies of each tile, as two deliveries of the region hand them.
    const common::SharedTileData boundaries[] = {files.File(fixture::BoundaryTile()),
                                                 files.File(fixture::BoundaryTile())};
    const common::SharedTileData addresses[] = {files.File(fixture::AddressTile()),
                                                files.File(fixture::AddressTile())};
    auto delivery = [&](int round) {
      return VariantTiles{{kBoundary, boundaries[c.newBoundary ? round % 2 : 0]},
                          {kAddress, addresses[c.newAddress ? round % 2 : 0]}};
    };
    ASSERT_TRUE(front.addOrUpdateRegion("r", delivery(0)).empty()) << c.what;
    std::atomic<bool> searching{true};
    std::thread deliveries([&] {
      for (int round = 1; searching; ++round)
        EXPECT_TRUE(front.addOrUpdateRegion("r", delivery(round)).empty()) << c.what;
    });
    int incomplete = 0;
    int empty = 0;
    for (int search = 0; search < kSearches; ++search) {
      const auto answer = found(front, "main street 12");
      incomplete += answer != mainStreet;
      empty += answer.empty();
    }
    searching = false;
    deliveries.join();
    EXPECT_EQ(incomplete, 0) << c.what << ": of " << kSearches << " searches, " << empty
                             << " empty";
  }
}

// Requests are numbered when asked for and may start in another order on the
// request threads: the one asked for last wins whichever starts first.
TEST_F(SearchOfflineTest, ARequestStartedLateIsOvertakenByTheNewerOne) {
  front.addOrUpdateRegion("r", {{kBoundary, boundary}});
  const auto older = front.reserveRequest();
  const auto newer = front.reserveRequest();
  auto response = requestOf("Potsdam");
  EXPECT_EQ(front.doSearch(response, newer), ResultT::Done);
  EXPECT_EQ(idsAndNames(response), std::vector<std::string>{"DE:place:3 Potsdam"});
  response = requestOf("Potsdam");
  EXPECT_EQ(front.doSearch(response, older), ResultT::Superseded);
  response = requestOf("", Point{10.5, 50.5});
  EXPECT_EQ(front.doReverse(response, older), ResultT::Superseded);
  response = requestOf("Potsdam");  // numbered when it starts: the newest
  EXPECT_EQ(front.doSearch(response), ResultT::Done);
}

TEST_F(SearchOfflineTest, ReverseFindsTheAddressWithItsPlaces) {
  front.addOrUpdateRegion("r", {{kBoundary, boundary}, {kAddress, address}});
  auto response = requestOf("", Point{10.1002, 50.1001});
  response.request.options.origin = response.request.options.proximity;
  ASSERT_EQ(front.doReverse(response), ResultT::Done);
  ASSERT_TRUE(response.results);
  ASSERT_EQ(response.results->size(), 1u);
  const auto& result = response.results->front();
  EXPECT_EQ(result.id.rfind("6-0-1:poi:", 0), 0u) << result.id;
  EXPECT_EQ(result.types, std::vector<ResultType>{ResultType::Address});
  EXPECT_EQ(result.names, std::vector<std::string>{"12 Main Street"});
  EXPECT_EQ(result.descrAddress, "12 Main Street, Berlin, Brandenburg");
  SearchAddress expected;
  expected.houseNumber = "12";
  expected.street = "Main Street";
  expected.locality = "Berlin";
  expected.region = "Brandenburg";
  EXPECT_EQ(result.addresses, std::vector<SearchAddress>{expected});
  ASSERT_TRUE(result.routablePoints);
  EXPECT_NEAR(result.routablePoints->front().point.x, 10.1001, 1e-5);
  ASSERT_TRUE(result.distance);
  EXPECT_LT(*result.distance, 30);
}

// Requests search while regions come and go on another thread: each request
// gets an answer from the tiles it met, and the last update leaves no worker.
TEST_F(SearchOfflineTest, RegionUpdatesWhileRequestsSearch) {
  const VariantTiles full = {{kBoundary, boundary}, {kAddress, address}};
  const VariantTiles boundaryOnly = {{kBoundary, boundary}};
  std::atomic<bool> updating{true};
  std::atomic<size_t> found{0};
  // Runs the request until the updates end; every result must be one of `allowed`.
  auto search = [&](Request call, SearchResponse request, std::vector<std::string> allowed) {
    do {
      SearchResponse response = request;
      const ResultT code = (front.*call)(response, std::nullopt);
      EXPECT_TRUE(code == ResultT::Done || code == ResultT::Superseded) << errorText(response);
      for (const auto& line : idsAndNames(response)) {
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), line), allowed.end()) << line;
        ++found;
      }
    } while (updating);
  };
  std::vector<std::thread> requests;
  requests.emplace_back(search, &SearchOffline::doSearch, requestOf("Potsdam"),
                        std::vector<std::string>{"DE:place:3 Potsdam", "6-0-1:place:3 Potsdam"});
  requests.emplace_back(search, &SearchOffline::getAddresses,
                        requestOf("Oak Road", Point{10.8, 50.8}, 500),
                        std::vector<std::string>{"6-0-1:poi:1 5 Oak Road"});
  // At least 20 rounds, and on until the searches have met a tile, however
  // the threads are scheduled.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int round = 0; round < 20 || (found == 0 && std::chrono::steady_clock::now() < deadline);
       ++round) {
    front.addOrUpdateRegion("a", full);
    front.addOrUpdateRegion("b", boundaryOnly);
    front.addOrUpdateRegion("a", boundaryOnly);
    front.removeRegion("b");
    front.addOrUpdateRegion("b", full);
    front.removeRegion("a");
    front.removeRegion("b");
  }
  updating = false;
  for (auto& thread : requests)
    thread.join();
  EXPECT_GT(found.load(), 0u);
  EXPECT_EQ(front.workerCount(), 0u);
  EXPECT_FALSE(front.tileState(kBoundary));
  EXPECT_FALSE(front.tileState(kAddress));
}
}  // namespace
}  // namespace lumora::search
