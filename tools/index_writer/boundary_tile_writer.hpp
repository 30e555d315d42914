// Writes a whole boundary tile: meta, place polygons with their geo index of
// whole and partly covered cells (either index kind), names and their word
// trie, parent map, ranks and kind bits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/geo_writer.hpp"
#include "tools/index_writer/region_writer.hpp"

namespace testsupport {

inline constexpr uint32_t kNoParent = 0xFFFFFFFF;

struct BoundaryPlace {
  std::optional<std::string> name;  // nullopt: the place has no name
  uint32_t parent = kNoParent;      // index of the parent place
  uint32_t rank = 0;                // 0: not a ranked place
  uint8_t kind = 0;                 // 1, 2, 4, 8, 16: neighbourhood .. country
  XY center{};
  std::vector<Polygon> polygons;  // kind bit 0 set: an excluding ring
};

enum class GeoIndexKind { Trie, Interval };

// The words a place name is filed under in the names trie. The writer files
// what this returns and knows nothing of the search rules behind it.
using NameWords = std::function<std::vector<std::u32string>(const std::string& name)>;

struct BoundaryTileSpec {
  MetaSpec meta;
  std::vector<BoundaryPlace> places;
  GeoIndexKind indexKind = GeoIndexKind::Trie;
  // Crossed cells are split down to a 2^splitLevels-th of the place's size,
  // then filed as partly covered.
  int splitLevels = 4;
  NameWords nameWords;  // required when a place has a name
};

// u32 count, u8 width, then the values packed least significant bit first.
Bytes PackedArrayBytes(const std::vector<uint32_t>& values, uint8_t width);
Bytes U32ArrayBytes(const std::vector<uint32_t>& values);

// Cells of each place: value 2 * place for a cell wholly inside it, 2 * place + 1
// for a cell its boundary crosses.
std::vector<FiledId> FileBoundaryCells(const CellGrid& grid, const Box& bounds,
                                       const std::vector<BoundaryPlace>& places, int splitLevels);

void AddBoundaryTile(ContainerWriter& out, const BoundaryTileSpec& spec);
Bytes BoundaryTileBytes(const BoundaryTileSpec& spec);

}  // namespace testsupport
