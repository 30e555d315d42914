// Place names written with the engine's key rules are found by the core
// engine as people type them: as spelled, in lower case without accents, and
// with their division, whatever hyphens, apostrophes, parentheses, letters
// and scripts they hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "lumora/core/engine/search_engine.hpp"
#include "lumora/platform/common/bindings/tile_store.hpp"
#include "lumora/platform/common/util.hpp"
#include "tools/demo_region/region_builder.hpp"
#include "tools/demo_region/tile_grid.hpp"
#include "tools/demo_region/write_region.hpp"
#include "tools/engine_keys/engine_key_rules.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace lumora::search {
namespace {

using namespace std::chrono_literals;
using testsupport::BoundaryPlace;
using testsupport::Box;

// One test name: as spelled, as typed without accents, and the division it is placed under.
struct Name {
  std::string spelled, typed, division;
};

// "typed" is how the name comes out of a keyboard without its accents.
const std::vector<Name> kNames = {
    {"Saint-Florentin", "saint-florentin", "Bourgogne-Franche-Comté"},
    {"Sant'Antonio", "sant'antonio", "Valle d'Aosta"},
    {"L\u2019Isle-sur-la-Sorgue", "l'isle-sur-la-sorgue", "Provence-Alpes-Côte d\u2019Azur"},
    {"Kempten (Allgäu)", "kempten (allgau)", "Bayern"},
    {"Floß", "floss", "Bayern"},
    {"Frankfurt am Main", "frankfurt am main", "Hessen"},
    {"Köln", "koln", "Nordrhein-Westfalen"},
    {"Corzé", "corze", "Pays de la Loire"},
    {"Saint-Denis", "saint-denis", "Île-de-France"},
    {"Bourg-en-Bresse", "bourg-en-bresse", "Auvergne-Rhône-Alpes"},
    {"Wrocław", "wroclaw", "Dolnośląskie"},
    {"İzmir", "izmir", "Ege"},
    {"Eskişehir", "eskisehir", "İç Anadolu"},
    {"Iğdır", "igdir", "Doğu Anadolu"},
    {"Θεσσαλονίκη", "θεσσαλονικη", "Κεντρική Μακεδονία"},
    {"Ηράκλειο", "ηρακλειο", "Κρήτη"},
    {"Нижний Новгород", "нижний новгород", "Нижегородская область"},
    {"東京", "東京", "関東"},
    {"طنطا", "طنطا", "محافظة الغربية"},
};

// The box's four corners, counter-clockwise from its lower-left corner.
testsupport::Polygon Square(const Box& b) {
  return {0, {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}};
}

// One zoom-5 boundary tile: each division a strip of it, its places small
// squares inside.
testsupport::Bytes NamesTile(const common::TileCoord& tile) {
  const Box box = demoregion::TileBox(tile);
  testsupport::BoundaryTileSpec spec;
  spec.meta = {box.minY, box.minX, box.maxY, box.maxX, 0.001, 22, 22, {}, "DE"};
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  // The map drops the repeated Bayern and sorts the divisions, leaving 18 of them; each one gets a
  // strip of width (maxX - minX) / 18.
  std::map<std::string, uint32_t> divisions;
  for (const auto& name : kNames)
    divisions.emplace(name.division, 0);
  const double strip = (box.maxX - box.minX) / static_cast<double>(divisions.size());
  for (auto& [division, index] : divisions) {
    // Divisions are pushed before any place, so a division's index in spec.places equals its
    // sorted position. That index serves both as its strip number and as the parent id of its
    // places.
    index = static_cast<uint32_t>(spec.places.size());
    const Box area{box.minX + index * strip, box.minY, box.minX + (index + 1) * strip, box.maxY};
    spec.places.push_back({division,
                           testsupport::kNoParent,
                           60,
                           8,
                           {(area.minX + area.maxX) / 2, (area.minY + area.maxY) / 2},
                           {Square(area)}});
  }
  // Counts the places already put in each division. For Bayern, Kempten sits at minY + 0.5 and
  // Floß one degree higher, so their 0.02-degree squares never overlap.
  std::map<uint32_t, int> placesIn;
  for (const auto& name : kNames) {
    const uint32_t parent = divisions.at(name.division);
    const double x = box.minX + (parent + 0.5) * strip;
    const double y = box.minY + 0.5 + placesIn[parent]++;
    spec.places.push_back(
        {name.spelled, parent, 10, 2, {x, y}, {Square({x - 0.01, y - 0.01, x + 0.01, y + 0.01})}});
  }
  return testsupport::BoundaryTileBytes(spec);
}

class PlaceNamesTest : public ::testing::Test {
 protected:
  // Writes a single boundary tile, the one holding point (10, 50), as the "names" region under the
  // demo variant. It then attaches the store and waits up to 10 seconds for the scan.
  PlaceNamesTest() {
    const common::TileCoord tile = demoregion::TileOf(10, 50, demoregion::kBoundaryZoom);
    common::bindings::RegionContents contents;
    const auto bytes = NamesTile(tile);
    contents[demoregion::kDemoVariant][tile] =
        common::bindings::TileBytes{std::string(bytes.begin(), bytes.end())};
    demoregion::WriteRegion(store, "names", std::move(contents));
    std::promise<void> scanned;
    engine.setTileStore(common::bindings::TileStore::createForPath(store),
                        [&] { scanned.set_value(); });
    EXPECT_EQ(scanned.get_future().wait_for(10s), std::future_status::ready);
  }
  ~PlaceNamesTest() override { std::filesystem::remove_all(store); }

  // Returns the first result's first name, or a marker in parentheses, so that a timeout or an
  // empty answer shows up in the failure message instead of aborting the loop.
  std::string First(const std::string& query) {
    std::promise<SearchResponse> answer;
    engine.searchOffline(query, {}, {}, [&](SearchResponse r) { answer.set_value(std::move(r)); });
    auto future = answer.get_future();
    if (future.wait_for(10s) != std::future_status::ready) return "(no answer)";
    const auto response = future.get();
    if (!response.results.hasValue() || response.results->empty()) return "(nothing)";
    return response.results->front().names.front();
  }

  std::filesystem::path store =
      std::filesystem::temp_directory_path() / ("lumora-names-" + common::util::generateUUID());
  SearchEngine engine{{"token", "http://127.0.0.1:9", ApiType::Omni, {}, {}}, nullptr};
};

// Each name must come first in three forms: as spelled, as typed without accents, and followed by
// its division.
TEST_F(PlaceNamesTest, EveryNameIsFirstAsSpelledWithoutAccentsAndWithItsDivision) {
  for (const auto& name : kNames) {
    for (const auto& query : {name.spelled, name.typed, name.spelled + " " + name.division})
      EXPECT_EQ(First(query), name.spelled) << query;
  }
}

}  // namespace
}  // namespace lumora::search
