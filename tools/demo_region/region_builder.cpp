/*
 * Turns the chosen cities of a cities.json package into the tiles of the demo region.
 * BuildDemoRegion filters cities by country, ranks them with PlaceRanks, and averages each
 * division's centre over all chosen cities. It then groups cities by boundary tile. BoundaryTile
 * rebuilds, per tile, the countries and first- and second-level divisions its cities fall in,
 * gives each division the grid cells where it holds most places, and writes divisions and cities
 * as ranked places with box polygons. Generated addresses of the selected cities are grouped by
 * address tile and written by AddressTile, while the summary is filled in along the way.
 */
#include "tools/demo_region/region_builder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "tools/demo_region/generated_addresses.hpp"
#include "tools/demo_region/place_importance.hpp"
#include "tools/demo_region/tile_grid.hpp"
#include "tools/engine_keys/engine_key_rules.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace demoregion {
namespace {

using lumora::common::TileCoord;
using testsupport::BoundaryPlace;
using testsupport::Box;

// Place kinds as the boundary tile stores them.
constexpr uint8_t kLocality = 2, kDistrict = 4, kRegion = 8, kCountry = 16;
// Stored ranks: larger is more important.
constexpr uint32_t kCountryRank = 100, kRegionRank = 60, kDistrictRank = 40;
// Half-width in degrees of the square for an ordinary city; cities with addresses use
// kAddressSpread * 2 instead.
constexpr double kPlaceRadius = 0.01;
// Divisions cover the grid cells where most of the places of that level are
// theirs, coarser the larger the division, so neighbours never overlap.
constexpr double kDivisionCell[] = {0.5, 0.2, 0.1};  // country, first, second level
constexpr uint32_t kCoordinateBits = 22;

// Only country keys listed here get a full name; any other key is written under its code.
const std::map<std::string, std::string>& CountryNames() {
  static const std::map<std::string, std::string> names{
      {"AT", "Austria"},    {"BE", "Belgium"},     {"CH", "Switzerland"},    {"DE", "Germany"},
      {"ES", "Spain"},      {"FR", "France"},      {"GB", "United Kingdom"}, {"IT", "Italy"},
      {"LU", "Luxembourg"}, {"NL", "Netherlands"}, {"PT", "Portugal"}};
  return names;
}

Box Around(double lon, double lat, double radius) {
  return {lon - radius, lat - radius, lon + radius, lat + radius};
}

// Where the boxes do not overlap, min exceeds max on some axis; CellSquares drops such boxes.
Box Clipped(const Box& box, const Box& to) {
  return {std::max(box.minX, to.minX), std::max(box.minY, to.minY), std::min(box.maxX, to.maxX),
          std::min(box.maxY, to.maxY)};
}

testsupport::Polygon Square(const Box& b) {
  return {0, {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}};
}

constexpr double kMargin = 0.001;

// Address tiles keep the default margin of 0.001 degrees; BoundaryTile passes a wider one so every
// division centre is in reach.
testsupport::MetaSpec MetaOf(const Box& box, const std::string& countryCodes,
                             double margin = kMargin) {
  return {box.minY,        box.minX,        box.maxY, box.maxX,    margin,
          kCoordinateBits, kCoordinateBits, {},       countryCodes};
}

// A city with its rank from PlaceRanks and the half-width of its square.
struct RankedCity {
  const CityRecord* city;
  uint32_t rank;
  double radius;
};

using Cell = std::pair<int64_t, int64_t>;  // row, column

// One country or division as seen from a single tile: places counts that tile's cities per grid
// cell of the division's level, and cells holds the cells AssignCells gives it.
struct Division {
  std::string name;
  uint8_t kind;
  uint32_t rank;
  std::string parentKey;  // empty: none
  // Grid size in degrees from kDivisionCell, by level 0, 1 or 2.
  double cell = 0;
  size_t level = 0;
  std::map<Cell, size_t> places;  // per cell with its places
  std::set<Cell> cells;           // owned
};

// The cells of a division as boxes, neighbouring cells of a row merged.
std::vector<testsupport::Polygon> CellSquares(const Division& division, const Box& tile) {
  std::vector<testsupport::Polygon> squares;
  const double c = division.cell;
  // cells is ordered by row, then column, so consecutive columns of a row come out together:
  // (3,7), (3,8), (3,9) become one box from column 7 to 10. The iterator advances inside the while
  // loop, hence no increment in the for.
  for (auto it = division.cells.begin(); it != division.cells.end();) {
    const auto [row, first] = *it;
    auto last = first;
    while (++it != division.cells.end() && it->first == row && it->second == last + 1)
      ++last;
    // Rows follow latitude and columns longitude; clipping to the tile can leave an empty box for
    // a cell outside it, which is skipped.
    const Box box = Clipped({first * c, row * c, (last + 1) * c, (row + 1) * c}, tile);
    if (box.minX < box.maxX && box.minY < box.maxY) squares.push_back(Square(box));
  }
  return squares;
}

// The division keys of a city, outermost first: "FR", "FR.11", "FR.11.75".
std::vector<std::string> DivisionKeys(const CityRecord& city, const CitiesPackage& package) {
  // The country key always comes first, and a city without admin1 has only that; each further key
  // is added only when divisionNames holds it.
  std::vector<std::string> keys{city.country};
  if (city.admin1.empty()) return keys;
  const auto first = city.country + "." + city.admin1;
  if (package.divisionNames.count(first)) keys.push_back(first);
  const auto second = first + "." + city.admin2;
  if (!city.admin2.empty() && package.divisionNames.count(second)) keys.push_back(second);
  return keys;
}

// The middle of each division's places in the whole region, keyed as
// DivisionKeys names them.
using Centers = std::map<std::string, testsupport::XY>;

// Averages over every chosen city, not per tile, so each tile holding a division gives it the same
// centre; e.g. cities at longitude 2 and 4 give a centre at 3.
Centers DivisionCenters(const std::vector<const CityRecord*>& cities,
                        const CitiesPackage& package) {
  std::map<std::string, std::pair<testsupport::XY, size_t>> sums;
  for (const auto* city : cities) {
    for (const auto& key : DivisionKeys(*city, package)) {
      // operator[] value-initialises the sum and count of a new key.
      auto& [sum, count] = sums[key];
      sum = {sum.x + city->lon, sum.y + city->lat};
      ++count;
    }
  }
  Centers centers;
  for (const auto& [key, entry] : sums) {
    const auto n = static_cast<double>(entry.second);
    centers[key] = {entry.first.x / n, entry.first.y / n};
  }
  return centers;
}

// How far the point lies outside the box, in degrees along either axis.
double Outside(const testsupport::XY& p, const Box& box) {
  // The trailing 0 makes a point inside the box give 0; e.g. x 0.5 beyond maxX with y inside gives
  // 0.5.
  return std::max({box.minX - p.x, p.x - box.maxX, box.minY - p.y, p.y - box.maxY, 0.0});
}

// Each cell goes to the division of its level with the most places in it; a
// division that wins no cell keeps its fullest one.
void AssignCells(std::map<std::string, Division>& divisions) {
  // Keyed by level and cell, so only divisions of one level compete for a cell. Ties do not
  // replace, so the first division in key order with the largest count wins.
  std::map<std::pair<size_t, Cell>, std::pair<size_t, Division*>> owners;
  for (auto& [key, division] : divisions)
    for (const auto& [cell, count] : division.places) {
      auto& owner = owners[{division.level, cell}];
      if (count > owner.first) owner = {count, &division};
    }
  for (const auto& [where, owner] : owners)
    owner.second->cells.insert(where.second);
  // A division beaten in all its cells still keeps its fullest one. places is not empty here,
  // since each division got a place when it was created.
  for (auto& [key, division] : divisions) {
    if (!division.cells.empty()) continue;
    division.cells.insert(
        std::max_element(division.places.begin(), division.places.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first);
  }
}

testsupport::Bytes BoundaryTile(const TileCoord& tile, const std::vector<RankedCity>& cities,
                                const CitiesPackage& package, const Centers& centers,
                                DemoRegionSummary& summary) {
  const Box tileBox = TileBox(tile);
  std::map<std::string, Division> divisions;
  std::set<std::string> countries;
  // Each key level of a city creates its division once, with name, kind, rank and parent from the
  // level (0 country, 1 region, 2 district), then counts the city in that division's cell.
  for (const auto& entry : cities) {
    const auto keys = DivisionKeys(*entry.city, package);
    countries.insert(entry.city->country);
    for (size_t level = 0; level < keys.size(); ++level) {
      auto [it, added] = divisions.try_emplace(keys[level]);
      auto& division = it->second;
      if (added) {
        const auto country = CountryNames().find(keys[level]);
        // The lower levels' names come from divisionNames, which DivisionKeys has checked;
        // countries use CountryNames or their code.
        division.name = level > 0                         ? package.divisionNames.at(keys[level])
                        : country != CountryNames().end() ? country->second
                                                          : keys[level];
        division.kind = level == 0 ? kCountry : level == 1 ? kRegion : kDistrict;
        division.rank = level == 0 ? kCountryRank : level == 1 ? kRegionRank : kDistrictRank;
        division.parentKey = level > 0 ? keys[level - 1] : "";
        division.cell = kDivisionCell[level];
        division.level = level;
      }
      // Cells are (floor(lat / cell), floor(lon / cell)); e.g. latitude 48.85 on a 0.2 grid is row
      // 244.
      ++division.places[{static_cast<int64_t>(std::floor(entry.city->lat / division.cell)),
                         static_cast<int64_t>(std::floor(entry.city->lon / division.cell))}];
    }
  }

  AssignCells(divisions);

  testsupport::BoundaryTileSpec spec;
  // Joins the sorted country codes with "-", e.g. "DE-FR".
  std::string codes;
  for (const auto& code : countries)
    codes += (codes.empty() ? "" : "-") + code;
  // A division is one place whatever tiles it crosses: each tile writes it
  // with the same centre, which the engine takes for one place when it merges
  // the tiles' answers. The coder's margin reaches every such centre.
  double margin = kMargin;
  // Centres average the whole region and may lie well off this tile; one 0.4 degrees west of it
  // raises the margin to 0.401.
  for (const auto& [key, division] : divisions)
    margin = std::max(margin, Outside(centers.at(key), tileBox) + kMargin);
  spec.meta = MetaOf(tileBox, codes, margin);
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  std::map<std::string, uint32_t> indexOf;
  // Divisions are numbered in key order, the same order they are pushed below, so the parent
  // indices match; size() is read before the new entry exists, so the first key gets 0.
  for (const auto& [key, division] : divisions)
    indexOf[key] = static_cast<uint32_t>(indexOf.size());
  for (const auto& [key, division] : divisions) {
    spec.places.push_back(
        {division.name,
         division.parentKey.empty() ? testsupport::kNoParent : indexOf.at(division.parentKey),
         division.rank, division.kind, centers.at(key), CellSquares(division, tileBox)});
  }
  // Cities follow all divisions, each under its innermost key, the last one DivisionKeys returns.
  for (const auto& entry : cities) {
    const auto& city = *entry.city;
    spec.places.push_back({city.name,
                           indexOf.at(DivisionKeys(city, package).back()),
                           entry.rank,
                           kLocality,
                           {city.lon, city.lat},
                           {Square(Clipped(Around(city.lon, city.lat, entry.radius), tileBox))}});
  }
  summary.places += cities.size();
  return testsupport::BoundaryTileBytes(spec);
}

testsupport::Bytes AddressTile(const TileCoord& tile, const std::string& country,
                               std::vector<testsupport::AddressPoint> points) {
  // The address grid splits the tile into 8 × 8 equal cells.
  constexpr uint32_t kCells = 8;
  const Box box = TileBox(tile);
  testsupport::AddressTileSpec spec;
  spec.meta = MetaOf(box, country);
  spec.grid = {kCells,
               kCells,
               box.minX,
               box.minY,
               (box.maxX - box.minX) / kCells,
               (box.maxY - box.minY) / kCells};
  spec.points = std::move(points);
  spec.keys = enginekeys::EngineAddressKeyRules();
  testsupport::ContainerWriter out;
  testsupport::AddAddressTile(out, spec);
  return out.Build();
}

lumora::common::bindings::TileBytes AsTile(const testsupport::Bytes& bytes,
                                           DemoRegionSummary& summary) {
  // Every tile's byte count is added to summary.bytes before the bytes are copied into a
  // std::string.
  summary.bytes += bytes.size();
  return {std::string(bytes.begin(), bytes.end())};
}

}  // namespace

lumora::common::bindings::RegionContents BuildDemoRegion(const CitiesPackage& package,
                                                         const DemoRegionOptions& options,
                                                         DemoRegionSummary& summary,
                                                         const Progress& progress) {
  // chosen points into package.cities, so package must outlive the build; ranks[i] belongs to
  // chosen[i].
  std::vector<const CityRecord*> chosen;
  for (const auto& city : package.cities)
    if (options.countries.count(city.country)) chosen.push_back(&city);
  const auto ranks = PlaceRanks(chosen, package, enginekeys::EnginePlaceNameWords());
  const auto centers = DivisionCenters(chosen, package);
  summary.divisions = centers.size();

  std::vector<const CityRecord*> addressCities;
  // Each requested name takes the first chosen city with exactly that name; names not found are
  // skipped.
  for (const auto& name : options.addressCities) {
    const auto found = std::find_if(chosen.begin(), chosen.end(),
                                    [&](const CityRecord* c) { return c->name == name; });
    if (found != chosen.end()) addressCities.push_back(*found);
  }

  std::map<TileCoord, std::vector<RankedCity>> perTile;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const auto& city = *chosen[i];
    const bool withAddresses =
        std::find(addressCities.begin(), addressCities.end(), &city) != addressCities.end();
    // A city with addresses covers them all, so they find it as their locality.
    const double radius = withAddresses ? kAddressSpread * 2 : kPlaceRadius;
    // std::map keeps tiles sorted, so they are built in a fixed order.
    perTile[TileOf(city.lon, city.lat, kBoundaryZoom)].push_back({&city, ranks[i], radius});
  }

  lumora::common::bindings::RegionContents contents;
  auto& tiles = contents[kDemoVariant];
  size_t done = 0;
  for (const auto& [tile, cities] : perTile) {
    // progress is called before each tile with the count done so far, and once more with done
    // equal to total.
    progress("boundary tiles", done++, perTile.size());
    tiles[tile] = AsTile(BoundaryTile(tile, cities, package, centers, summary), summary);
  }
  progress("boundary tiles", done, perTile.size());
  summary.boundaryTiles = perTile.size();

  // An address tile records the country of the last city whose points fell in it.
  std::map<TileCoord, std::pair<std::string, std::vector<testsupport::AddressPoint>>> addressTiles;
  for (const auto* city : addressCities) {
    for (auto& point : GenerateAddresses(*city)) {
      auto& [country, points] =
          addressTiles[TileOf(point.position.x, point.position.y, kAddressZoom)];
      country = city->country;
      points.push_back(std::move(point));
    }
  }
  done = 0;
  // The points are moved into AddressTile, so their count is added to the summary first.
  for (auto& [tile, entry] : addressTiles) {
    progress("address tiles", done++, addressTiles.size());
    summary.addresses += entry.second.size();
    tiles[tile] = AsTile(AddressTile(tile, entry.first, std::move(entry.second)), summary);
  }
  progress("address tiles", done, addressTiles.size());
  summary.addressTiles = addressTiles.size();
  return contents;
}

}  // namespace demoregion
