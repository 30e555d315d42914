/*
 * Builds the made-up region's test data and writes it into tiles. RegionBoundaries returns a fixed
 * spec of six places. MakePoints lays out address points street by street, and RegionPoints caches
 * them. Each Region…Tile call starts a fresh ContainerWriter and adds one tile. BuildOffWord then
 * tags the sections and produces the bytes.
 */
#include "tests/support/fixture_region.hpp"

#include <optional>

#include "tests/offline/engine/support/address_tiles.hpp"

namespace lumora::search::fixture {
namespace {

using testsupport::AddressPoint;
using testsupport::XY;

// About 36 metres between neighbouring houses at latitude 50.
constexpr double kHouseStep = 0.0005;
// Added to the position of every fourth house to place its entrance. For example, house 4 of Main
// Street in Springfield sits at (10.052, 50.0998), so its entrance is at (10.0521, 50.0997).
constexpr XY kEntranceOffset{0.0001, -0.0001};

// Corners in order west-south, east-south, east-north, west-north.
testsupport::Polygon Box(double x0, double y0, double x1, double y1) {
  return {0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Houses 1 to count eastwards from the start, odd numbers on the north side.
void AddStreet(std::vector<AddressPoint>& points, const std::string& street,
               const std::string& postcode, XY start, int count) {
  for (int n = 1; n <= count; ++n) {
    // House n sits n steps east of `start`, 0.0002 north when odd and 0.0002 south when even. For
    // example, n = 3 from {10.05, 50.10} gives (10.0515, 50.1002).
    const XY position{start.x + n * kHouseStep, start.y + (n % 2 ? 0.0002 : -0.0002)};
    std::optional<XY> entrance;
    // Only houses 4, 8, 12, … get an entrance; the others leave it empty.
    if (n % 4 == 0) entrance = XY{position.x + kEntranceOffset.x, position.y + kEntranceOffset.y};
    points.push_back({position, entrance, street, std::to_string(n), postcode});
  }
}

// Tags are started in the listed order, all before Build; an empty list builds the tile untagged.
testsupport::Bytes BuildOffWord(testsupport::ContainerWriter& out,
                                const std::vector<std::string>& offWord) {
  for (const auto& tag : offWord)
    out.StartOffWord(tag);
  return out.Build();
}

std::vector<AddressPoint> MakePoints() {
  std::vector<AddressPoint> points;
  AddStreet(points, "Main Street", "62701", {10.05, 50.10}, 80);
  // House 12 is even, so it sits at 50.0998; 12b shares its longitude but lies north of the odd
  // side, with its entrance further north still.
  points.push_back({{10.05 + 12 * kHouseStep, 50.1004},
                    XY{10.05 + 12 * kHouseStep, 50.1006},
                    "Main Street",
                    "12b",
                    "62701"});
  // The second Main Street starts at longitude 10.60, inside London's box (10.5 to 10.9), not
  // Springfield's. The first one ends at 10.05 + 80 × 0.0005 = 10.09, which is still inside Old
  // Town (10.0 to 10.2).
  AddStreet(points, "Main Street", "40110", {10.60, 50.10}, 20);
  AddStreet(points, "1st Avenue", "40220", {10.60, 50.20}, 50);
  points.push_back(
      {{10.60 + 15 * kHouseStep, 50.2005}, std::nullopt, "1st Avenue", "14-16", "40220"});
  AddStreet(points, "Rue de la Paix", "75002", {10.60, 50.30}, 40);
  AddStreet(points, "NE 5th St", "88131", {10.10, 50.60}, 40);
  AddStreet(points, "Straße der Einheit", "14482", {10.10, 50.70}, 40);
  return points;
}

}  // namespace

testsupport::BoundaryTileSpec RegionBoundaries() {
  testsupport::BoundaryTileSpec spec;
  spec.meta = enginetest::TileMeta();
  spec.nameWords = enginekeys::EnginePlaceNameWords();
  // The second field is the index of the parent in this list, so reordering the entries changes
  // who holds whom. Old Town's 2 points at Springfield and the towns' 1 at Westshire.
  spec.places = {
      {"Freedonia", testsupport::kNoParent, 2, 16, {10.5, 50.5}, {Box(10.0, 50.0, 11.0, 51.0)}},
      {"Westshire", 0, 5, 8, {10.5, 50.5}, {Box(10.0, 50.0, 10.95, 50.95)}},
      {"Springfield", 1, 10, 2, {10.2, 50.2}, {Box(10.0, 50.0, 10.4, 50.4)}},
      {"London", 1, 9, 2, {10.7, 50.2}, {Box(10.5, 50.0, 10.9, 50.4)}},
      {"Lindau", 1, 8, 2, {10.2, 50.7}, {Box(10.0, 50.5, 10.4, 50.9)}},
      {"Old Town", 2, 0, 1, {10.1, 50.1}, {Box(10.0, 50.0, 10.2, 50.2)}},
  };
  return spec;
}

const std::vector<AddressPoint>& RegionPoints() {
  // Built on the first call only; every later call returns the same vector.
  static const std::vector<AddressPoint> points = MakePoints();
  return points;
}

testsupport::Bytes RegionBoundaryTile(const std::vector<std::string>& offWord) {
  testsupport::ContainerWriter out;
  testsupport::AddBoundaryTile(out, RegionBoundaries());
  return BuildOffWord(out, offWord);
}

testsupport::Bytes RegionAddressTile(const std::vector<std::string>& offWord) {
  testsupport::ContainerWriter out;
  testsupport::AddAddressTile(out, enginetest::AddressTile(RegionPoints()));
  return BuildOffWord(out, offWord);
}

}  // namespace lumora::search::fixture
