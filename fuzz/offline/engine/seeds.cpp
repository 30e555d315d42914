// Writes the seed corpus of the boundary context fuzzer: whole boundary tiles
// of both geo index kinds from the index writer.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tools/engine_keys/engine_key_rules.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"

namespace {

using namespace testsupport;

// The four corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1); kind defaults to 0.
Polygon Square(double x0, double y0, double x1, double y1, uint8_t kind = 0) {
  return {kind, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Five nested squares form a parent chain: Country has kNoParent, and Region, County, Town and an
// unnamed place point to 0, 1, 2 and 3 in turn. Town holds a second, smaller polygon of kind 1.
BoundaryTileSpec Tile(GeoIndexKind kind) {
  BoundaryTileSpec spec{
      {50, 30, 51, 31, 0.01, 24, 24, {}, "UA"}, {}, kind, 3, enginekeys::EnginePlaceNameWords()};
  spec.places = {
      {"Country", kNoParent, 1, 16, {30.5, 50.5}, {Square(30.1, 50.1, 30.9, 50.9)}},
      {"Region", 0, 2, 8, {30.5, 50.6}, {Square(30.2, 50.4, 30.8, 50.8)}},
      {"County", 1, 0, 4, {30.5, 50.6}, {Square(30.3, 50.45, 30.7, 50.75)}},
      {"Town",
       2,
       3,
       2,
       {30.5, 50.6},
       {Square(30.48, 50.58, 30.52, 50.62, 1), Square(30.4, 50.5, 30.6, 50.7)}},
      {std::nullopt, 3, 4, 1, {30.42, 50.52}, {Square(30.41, 50.51, 30.45, 50.55)}},
  };
  return spec;
}

void Seed(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Exits with 2 unless exactly one directory is given; mkdir results are ignored, so existing
// directories are fine.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = std::string(argv[1]) + "/boundaries";
  ::mkdir(argv[1], 0755);
  ::mkdir(dir.c_str(), 0755);
  // The same places are written under both index kinds, so each seed covers the same content.
  Seed(dir, "trie", BoundaryTileBytes(Tile(GeoIndexKind::Trie)));
  Seed(dir, "interval", BoundaryTileBytes(Tile(GeoIndexKind::Interval)));
  // A parent map with a cycle through every place.
  ContainerWriter cyclic;
  AddBoundaryTile(cyclic, Tile(GeoIndexKind::Trie));
  cyclic.Add(".c_place_place_map", PackedArrayBytes({5, 1, 2, 3, 4}, 3));
  // The cyclic seed starts from a whole trie tile plus the added parent-map section.
  Seed(dir, "cyclic", cyclic.Build());
  return 0;
}
