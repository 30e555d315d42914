// The demo region tool over a small hand-made cities package: the region it
// writes into a directory tile store is one the core engine attaches and
// answers from, forward and reverse.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "lumora/platform/common/util.hpp"
#include "tools/demo_region/cities_package.hpp"
#include "tools/demo_region/generated_addresses.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;

// Both fixture packages are resolved under LUMORA_FIXTURES_DIR and read in place by the tool.
const std::filesystem::path kPackage = std::filesystem::path(LUMORA_FIXTURES_DIR) / "demo_cities";
// Big cities among their quarters and namesakes, and Bavaria and Germany
// across two boundary tiles.
const std::filesystem::path kRanksPackage =
    std::filesystem::path(LUMORA_FIXTURES_DIR) / "demo_ranks";

// Each test gets its own temporary folder holding the store, the log and the package paths. The
// constructor creates the folder and the destructor removes it with everything the tool wrote, so
// tests never see each other's stores.
class DemoRegionTest : public ::testing::Test {
 protected:
  // Only the folder is created here, not the store, so a test can check whether the tool created
  // the store itself.
  DemoRegionTest() { std::filesystem::create_directories(folder); }
  ~DemoRegionTest() override { std::filesystem::remove_all(folder); }

  // The tool's exit code; its output goes to `log`.
  int RunTool(const std::filesystem::path& package, const std::string& countries,
              const std::string& cities, const std::string& flags = "") {
    // Any non-empty flags string sends the tool's output to regionPackage instead of the tile
    // store. This is why the --package test can check that the store does not exist before
    // loading.
    const auto output = flags.empty() ? store : regionPackage;
    // The command is built with every path in single quotes. For RunTool(kPackage, "FR,DE",
    // "Paris") it reads 'tool'  'package' 'store' FR,DE Paris >'log' 2>&1, with stdout and stderr
    // both going to the log.
    std::string command = "'";
    for (const auto& part :
         {std::string(LUMORA_DEMO_REGION_TOOL) + "' " + flags + " '", package.string() + "' '",
          output.string() + "' ", countries + " " + cities + " >'", log.string() + "' 2>&1"})
      command += part;
    // std::system returns a wait status. WIFEXITED separates a normal exit from a death by signal,
    // and the second case is reported as -1 rather than a code that could pass as success.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Returns the whole log as one string; a log the stream cannot open reads as empty.
  std::string Log() const {
    std::ifstream in(log);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The engine calls the second argument once it has scanned the store. A fatal assertion here
  // only leaves Attach, so the calling test goes on and fails at its later searches.
  void Attach() {
    std::promise<void> scanned;
    engine.setTileStore(common::bindings::TileStore::createForPath(store),
                        [&] { scanned.set_value(); });
    ASSERT_EQ(scanned.get_future().wait_for(10s), std::future_status::ready);
  }
  // Turns a callback-style engine call into a blocking one: `start` receives the completion
  // callback and the promise carries the response back. EXPECT is used because ASSERT cannot
  // return from a function that returns a value.
  SearchResponse Ask(const std::function<void(SearchCallback)>& start) {
    std::promise<SearchResponse> answer;
    start([&](SearchResponse r) { answer.set_value(std::move(r)); });
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  }
  // Offline forward search with default-constructed second and third arguments.
  SearchResponse Forward(const std::string& query) {
    return Ask([&](SearchCallback done) { engine.searchOffline(query, {}, {}, done); });
  }

  // A random UUID in the folder name keeps concurrent test processes from sharing a folder.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumora-demo-" + common::util::generateUUID());
  std::filesystem::path store = folder / "store";
  std::filesystem::path log = folder / "log";
  std::filesystem::path regionPackage = folder / "package";
  // The engine is given a loopback endpoint on port 9; every search in these tests goes through
  // its offline calls.
  SearchEngine engine{{"token", "http://127.0.0.1:9", ApiType::Omni, {}, {}}, nullptr};
};

// Runs the tool for France and Germany with Paris as the city to fill. The log must report the
// place count and the generated addresses before the store is attached.
TEST_F(DemoRegionTest, PlacesOfTheChosenCountriesAreFoundUnderTheirDivisions) {
  ASSERT_EQ(RunTool(kPackage, "FR,DE", "Paris"), 0) << Log();
  EXPECT_NE(Log().find("5 places"), std::string::npos) << Log();
  EXPECT_NE(Log().find("generated"), std::string::npos) << Log();
  Attach();

  struct Case {
    std::string query, name, descrAddress;
  };
  // Covers an exact name, an unfinished prefix ("versail") and names in both countries. Each
  // descrAddress lists the divisions up to the country.
  for (const auto& [query, name, descrAddress] : std::vector<Case>{
           {"Versailles", "Versailles", "Yvelines, Île-de-France, France"},
           {"versail", "Versailles", "Yvelines, Île-de-France, France"},
           {"Potsdam", "Potsdam", "Brandenburg, Germany"},
           {"Berlin", "Berlin", "Berlin, State of Berlin, Germany"},
           {"Lyon", "Lyon", "Rhône, Auvergne-Rhône-Alpes, France"},
       }) {
    const auto answer = Forward(query);
    ASSERT_TRUE(answer.results.hasValue()) << query;
    ASSERT_FALSE(answer.results->empty()) << query;
    const auto& first = answer.results->front();
    EXPECT_EQ(first.names, std::vector<std::string>{name}) << query;
    EXPECT_EQ(first.types, std::vector<ResultType>{ResultType::Place}) << query;
    EXPECT_EQ(first.descrAddress, descrAddress) << query;
  }
  // Rome's country was not chosen; Nowhere has no latitude.
  for (const auto* query : {"Rome", "Nowhere"}) {
    const auto answer = Forward(query);
    ASSERT_TRUE(answer.results.hasValue()) << query;
    // Other places may still match loosely; only a result carrying the query as its first name
    // fails.
    for (const auto& result : *answer.results)
      EXPECT_NE(result.names.front(), query);
  }
}

// Bavaria and Germany each span two boundary tiles, so the tool must join their pieces.
TEST_F(DemoRegionTest, ADivisionAcrossTilesIsOnePlaceThatHoldsThePlacesOfEach) {
  ASSERT_EQ(RunTool(kRanksPackage, "DE", "Nowhere"), 0) << Log();
  EXPECT_NE(Log().find("5 places under 7 divisions in 4 boundary tiles"), std::string::npos)
      << Log();
  Attach();
  for (const std::string name : {"Bavaria", "Germany"}) {
    const auto answer = Forward(name);
    ASSERT_TRUE(answer.results.hasValue()) << name;
    // Exactly one result may carry the division's name. A second one would mean the two tiles'
    // pieces were kept as separate places.
    EXPECT_EQ(std::count_if(answer.results->begin(), answer.results->end(),
                            [&](const SearchResult& r) { return r.names.front() == name; }),
              1)
        << name;
  }
  // A city is searched together with its division, so places from both tiles have to sit under the
  // single joined division.
  for (const std::string name : {"Augsburg", "Munich"}) {
    const auto answer = Forward(name + " Bavaria");
    ASSERT_TRUE(answer.results.hasValue()) << name;
    ASSERT_FALSE(answer.results->empty()) << name;
    EXPECT_EQ(answer.results->front().names.front(), name);
  }
}

// Without a population in the data, a place ranks by the places around that
// carry its name, a division named after it, and the crowd around it: each
// of these cities has a quarter, a namesake or its own province that is as
// crowded or more.
TEST_F(DemoRegionTest, CitiesComeBeforeTheirQuartersNamesakesAndProvinces) {
  // Builds the ranks package for three countries with no city getting addresses. Each query must
  // rank the city first, even though the query also matches its quarter, namesake or province;
  // "Frankfurt" must yield the full name "Frankfurt am Main".
  ASSERT_EQ(RunTool(kRanksPackage, "DE,FR,IT", "Nowhere"), 0) << Log();
  Attach();
  for (const auto& [query, first] : std::vector<std::pair<std::string, std::string>>{
           {"Marseille", "Marseille"},
           {"Milan", "Milan"},
           {"Rome", "Rome"},
           {"Pistoia", "Pistoia"},
           {"Frankfurt", "Frankfurt am Main"},
       }) {
    const auto answer = Forward(query);
    ASSERT_TRUE(answer.results.hasValue()) << query;
    ASSERT_FALSE(answer.results->empty()) << query;
    EXPECT_EQ(answer.results->front().names.front(), first) << query;
  }
}

TEST_F(DemoRegionTest, GeneratedAddressesAnswerForwardAndReverseInTheirCity) {
  ASSERT_EQ(RunTool(kPackage, "FR,DE", "Paris"), 0) << Log();
  Attach();
  // Regenerates the addresses for the package's first city, the one the assertions below expect to
  // be Paris. Element 11 is taken, and at() throws if fewer than twelve were generated.
  const auto package = demoregion::LoadCitiesPackage(kPackage);
  const auto addresses = demoregion::GenerateAddresses(package.cities.front());
  const auto& address = addresses.at(11);

  ReverseGeoOptions options;
  // Reverse geocoding at the generated position must give back that exact street and house number,
  // with Paris as the locality.
  options.point = {address.position.x, address.position.y};
  const auto reverse =
      Ask([&](SearchCallback done) { engine.reverseGeocodingOffline(options, done); });
  ASSERT_TRUE(reverse.results.hasValue());
  ASSERT_FALSE(reverse.results->empty());
  const auto& found = reverse.results->front();
  ASSERT_TRUE(found.addresses);
  EXPECT_EQ(found.addresses->front().street, address.street);
  EXPECT_EQ(found.addresses->front().houseNumber, address.houseNumber);
  EXPECT_EQ(found.addresses->front().locality, "Paris");

  // The street, number and city are typed in that order, but descrAddress puts the house number
  // first and then repeats the chain of divisions.
  const auto forward = Forward(address.street + " " + address.houseNumber + " Paris");
  ASSERT_TRUE(forward.results.hasValue());
  ASSERT_FALSE(forward.results->empty());
  EXPECT_EQ(forward.results->front().descrAddress,
            address.houseNumber + " " + address.street + ", Paris, Paris, Île-de-France, France");

  // Berlin got no addresses.
  options.point = {13.41053, 52.52437};
  const auto berlin =
      Ask([&](SearchCallback done) { engine.reverseGeocodingOffline(options, done); });
  ASSERT_TRUE(berlin.results.hasValue());
  // With no addresses near Berlin, the reverse query must come back with an empty list rather than
  // the nearest place.
  EXPECT_TRUE(berlin.results->empty());
}

TEST_F(DemoRegionTest, AsARegionPackageTheRegionLoadsIntoAStoreWithItsTiles) {
  // With --package the tool writes a region package instead of a store, so the store must not
  // exist yet.
  ASSERT_EQ(RunTool(kPackage, "FR,DE", "Paris", "--package"), 0) << Log();
  EXPECT_FALSE(std::filesystem::exists(store));
  std::promise<bool> loaded;
  // Atomic because the progress callback may run on another thread than the test.
  std::atomic<uint64_t> tiles{0};
  common::TileRegionLoadOptions options;
  options.source = regionPackage.string();
  common::bindings::TileStore::createForPath(store)->loadTileRegion(
      "demo", options, [&](const auto& progress) { tiles = progress.requiredTileCount; },
      [&](auto region) { loaded.set_value(region.hasValue()); });
  auto future = loaded.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  ASSERT_TRUE(future.get());
  // A boundary tile and the address tiles around Paris.
  EXPECT_GE(tiles.load(), 2u);
  Attach();

  const auto answer = Forward("versail");
  ASSERT_TRUE(answer.results.hasValue());
  ASSERT_FALSE(answer.results->empty());
  EXPECT_EQ(answer.results->front().descrAddress, "Yvelines, Île-de-France, France");
  // "Rue Victor Hugo 12" must be one of the generated addresses, and its result name puts the
  // house number first.
  const auto street = Forward("Rue Victor Hugo 12 Paris");
  ASSERT_TRUE(street.results.hasValue());
  ASSERT_FALSE(street.results->empty());
  EXPECT_EQ(street.results->front().names, std::vector<std::string>{"12 Rue Victor Hugo"});
}

// An unreadable package must make the tool exit with 1, say "cannot read" in the log and leave no
// store behind.
TEST_F(DemoRegionTest, MissingPackageFailsAndWritesNothing) {
  EXPECT_EQ(RunTool(folder / "absent", "FR", "Paris"), 1);
  EXPECT_NE(Log().find("cannot read"), std::string::npos) << Log();
  EXPECT_FALSE(std::filesystem::exists(store));
}

}  // namespace
}  // namespace lumora::search
