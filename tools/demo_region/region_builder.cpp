#include "tools/demo_region/region_builder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "tools/demo_region/generated_addresses.hpp"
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
constexpr uint32_t kPlaceRank = 10, kCapitalBonus = 60, kMaxCrowdBonus = 100;
constexpr double kPlaceRadius = 0.01;
// Divisions cover the grid cells where most of the places of that level are
// theirs, coarser the larger the division, so neighbours never overlap.
constexpr double kDivisionCell[] = {0.5, 0.2, 0.1};  // country, first, second level
constexpr uint32_t kCoordinateBits = 22;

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

Box Clipped(const Box& box, const Box& to) {
  return {std::max(box.minX, to.minX), std::max(box.minY, to.minY), std::min(box.maxX, to.maxX),
          std::min(box.maxY, to.maxY)};
}

testsupport::Polygon Square(const Box& b) {
  return {0, {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}};
}

testsupport::MetaSpec MetaOf(const Box& box, const std::string& countryCodes) {
  return {box.minY,        box.minX,        box.maxY, box.maxX,    0.001,
          kCoordinateBits, kCoordinateBits, {},       countryCodes};
}

// How many other places lie within about ten kilometres: big cities have
// many suburbs in the data, villages few. The data carries no population.
std::vector<uint32_t> CrowdOf(const std::vector<const CityRecord*>& cities) {
  constexpr double kCell = 0.1;
  std::unordered_map<int64_t, uint32_t> perCell;
  auto key = [](double lon, double lat) {
    return (static_cast<int64_t>(std::floor(lat / kCell)) << 32) +
           static_cast<int64_t>(std::floor(lon / kCell));
  };
  for (const auto* city : cities)
    ++perCell[key(city->lon, city->lat)];
  std::vector<uint32_t> crowd;
  crowd.reserve(cities.size());
  for (const auto* city : cities) {
    uint32_t count = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (auto found = perCell.find(key(city->lon + dx * kCell, city->lat + dy * kCell));
            found != perCell.end())
          count += found->second;
    crowd.push_back(count - 1);
  }
  return crowd;
}

struct RankedCity {
  const CityRecord* city;
  uint32_t rank;
  double radius;
};

using Cell = std::pair<int64_t, int64_t>;  // row, column

struct Division {
  std::string name;
  uint8_t kind;
  uint32_t rank;
  std::string parentKey;  // empty: none
  double cell = 0;
  size_t level = 0;
  std::map<Cell, size_t> places;  // per cell with its places
  std::set<Cell> cells;           // owned
  testsupport::XY sum{};          // of its places' positions
  size_t count = 0;
};

// The cells of a division as boxes, neighbouring cells of a row merged.
std::vector<testsupport::Polygon> CellSquares(const Division& division, const Box& tile) {
  std::vector<testsupport::Polygon> squares;
  const double c = division.cell;
  for (auto it = division.cells.begin(); it != division.cells.end();) {
    const auto [row, first] = *it;
    auto last = first;
    while (++it != division.cells.end() && it->first == row && it->second == last + 1)
      ++last;
    const Box box = Clipped({first * c, row * c, (last + 1) * c, (row + 1) * c}, tile);
    if (box.minX < box.maxX && box.minY < box.maxY) squares.push_back(Square(box));
  }
  return squares;
}

// The division keys of a city, outermost first: "FR", "FR.11", "FR.11.75".
std::vector<std::string> DivisionKeys(const CityRecord& city, const CitiesPackage& package) {
  std::vector<std::string> keys{city.country};
  if (city.admin1.empty()) return keys;
  const auto first = city.country + "." + city.admin1;
  if (package.divisionNames.count(first)) keys.push_back(first);
  const auto second = first + "." + city.admin2;
  if (!city.admin2.empty() && package.divisionNames.count(second)) keys.push_back(second);
  return keys;
}

// Each cell goes to the division of its level with the most places in it; a
// division that wins no cell keeps its fullest one.
void AssignCells(std::map<std::string, Division>& divisions) {
  std::map<std::pair<size_t, Cell>, std::pair<size_t, Division*>> owners;
  for (auto& [key, division] : divisions)
    for (const auto& [cell, count] : division.places) {
      auto& owner = owners[{division.level, cell}];
      if (count > owner.first) owner = {count, &division};
    }
  for (const auto& [where, owner] : owners)
    owner.second->cells.insert(where.second);
  for (auto& [key, division] : divisions) {
    if (!division.cells.empty()) continue;
    division.cells.insert(
        std::max_element(division.places.begin(), division.places.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first);
  }
}

testsupport::Bytes BoundaryTile(const TileCoord& tile, const std::vector<RankedCity>& cities,
                                const CitiesPackage& package, DemoRegionSummary& summary) {
  const Box tileBox = TileBox(tile);
  std::map<std::string, Division> divisions;
  std::set<std::string> countries;
  for (const auto& entry : cities) {
    const auto keys = DivisionKeys(*entry.city, package);
    countries.insert(entry.city->country);
    for (size_t level = 0; level < keys.size(); ++level) {
      auto [it, added] = divisions.try_emplace(keys[level]);
      auto& division = it->second;
      if (added) {
        const auto country = CountryNames().find(keys[level]);
        division.name = level > 0                         ? package.divisionNames.at(keys[level])
                        : country != CountryNames().end() ? country->second
                                                          : keys[level];
        division.kind = level == 0 ? kCountry : level == 1 ? kRegion : kDistrict;
        division.rank = level == 0 ? kCountryRank : level == 1 ? kRegionRank : kDistrictRank;
        division.parentKey = level > 0 ? keys[level - 1] : "";
        division.cell = kDivisionCell[level];
        division.level = level;
      }
      division.sum = {division.sum.x + entry.city->lon, division.sum.y + entry.city->lat};
      ++division.count;
      ++division.places[{static_cast<int64_t>(std::floor(entry.city->lat / division.cell)),
                         static_cast<int64_t>(std::floor(entry.city->lon / division.cell))}];
    }
  }

  AssignCells(divisions);

  testsupport::BoundaryTileSpec spec;
  std::string codes;
  for (const auto& code : countries)
    codes += (codes.empty() ? "" : "-") + code;
  spec.meta = MetaOf(tileBox, codes);
  std::map<std::string, uint32_t> indexOf;
  for (const auto& [key, division] : divisions)
    indexOf[key] = static_cast<uint32_t>(indexOf.size());
  for (const auto& [key, division] : divisions) {
    spec.places.push_back(
        {division.name,
         division.parentKey.empty() ? testsupport::kNoParent : indexOf.at(division.parentKey),
         division.rank,
         division.kind,
         {division.sum.x / division.count, division.sum.y / division.count},
         CellSquares(division, tileBox)});
  }
  for (const auto& entry : cities) {
    const auto& city = *entry.city;
    spec.places.push_back({city.name,
                           indexOf.at(DivisionKeys(city, package).back()),
                           entry.rank,
                           kLocality,
                           {city.lon, city.lat},
                           {Square(Clipped(Around(city.lon, city.lat, entry.radius), tileBox))}});
  }
  summary.divisions += divisions.size();
  summary.places += cities.size();
  return testsupport::BoundaryTileBytes(spec);
}

testsupport::Bytes AddressTile(const TileCoord& tile, const std::string& country,
                               std::vector<testsupport::AddressPoint> points) {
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
  summary.bytes += bytes.size();
  return {std::string(bytes.begin(), bytes.end())};
}

}  // namespace

lumora::common::bindings::RegionContents BuildDemoRegion(const CitiesPackage& package,
                                                         const DemoRegionOptions& options,
                                                         DemoRegionSummary& summary,
                                                         const Progress& progress) {
  std::vector<const CityRecord*> chosen;
  for (const auto& city : package.cities)
    if (options.countries.count(city.country)) chosen.push_back(&city);
  const auto crowd = CrowdOf(chosen);

  std::vector<const CityRecord*> addressCities;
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
    const auto keys = DivisionKeys(city, package);
    const bool namesItsDivision =
        keys.size() > 1 && package.divisionNames.at(keys.back()) == city.name;
    const uint32_t rank = kPlaceRank + std::min(crowd[i], kMaxCrowdBonus) +
                          (namesItsDivision || withAddresses ? kCapitalBonus : 0);
    // A city with addresses covers them all, so they find it as their locality.
    const double radius = withAddresses ? kAddressSpread * 2 : kPlaceRadius;
    perTile[TileOf(city.lon, city.lat, kBoundaryZoom)].push_back({&city, rank, radius});
  }

  lumora::common::bindings::RegionContents contents;
  auto& tiles = contents[kDemoVariant];
  size_t done = 0;
  for (const auto& [tile, cities] : perTile) {
    progress("boundary tiles", done++, perTile.size());
    tiles[tile] = AsTile(BoundaryTile(tile, cities, package, summary), summary);
  }
  progress("boundary tiles", done, perTile.size());
  summary.boundaryTiles = perTile.size();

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
