/*
 * Builds a boundary tile. Each place's center and polygons are encoded as region records laid end
 * to end, with an Elias-Fano list of their offsets. Each place is filed in the cell grid by quad
 * splitting from its smallest enclosing cell, with cells wholly inside filed as 2*index and
 * crossed cells as 2*index+1. Names, the word trie, parent map, ranks and kinds follow. Filing
 * tests the unencoded polygons against the meta bounds without margin.
 */
#include "tools/index_writer/boundary_tile_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <stdexcept>

#include "lumora/text/utf.hpp"
#include "tools/index_writer/byte_writer.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/strings_writer.hpp"
#include "tools/index_writer/succinct_writer.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace testsupport {

namespace {

// Cells an edge passes within this margin count as crossed, so coordinate
// rounding of stored polygons never turns a crossed cell into a whole one.
constexpr double kEdgeMargin = 1e-7;

// Column bits sit at even code positions and row bits at odd ones, with the finest level lowest.
// Level 1 code 2 gives col 0, row 1: the upper-left quarter.
Box CellBox(const Box& bounds, const Cell& cell) {
  uint64_t col = 0, row = 0;
  for (int b = 0; b < cell.level; ++b) {
    col |= (cell.code >> (2 * b) & 1) << b;
    row |= (cell.code >> (2 * b + 1) & 1) << b;
  }
  const double w = (bounds.maxX - bounds.minX) / static_cast<double>(uint64_t{1} << cell.level);
  const double h = (bounds.maxY - bounds.minY) / static_cast<double>(uint64_t{1} << cell.level);
  return {bounds.minX + col * w, bounds.minY + row * h, bounds.minX + (col + 1) * w,
          bounds.minY + (row + 1) * h};
}

// Liang-Barsky clipping of segment a-b against the box.
bool SegmentMeetsBox(const XY& a, const XY& b, const Box& box) {
  // Each of the four box sides narrows the parameter range [t0, t1] along a-b, and an empty range
  // means the segment misses the box.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this side misses the box if it lies outside that side.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

bool EdgeMeetsBox(const Polygon& polygon, const Box& box) {
  // Widening the box by the margin makes near-misses count as crossings.
  const Box wide{box.minX - kEdgeMargin, box.minY - kEdgeMargin, box.maxX + kEdgeMargin,
                 box.maxY + kEdgeMargin};
  const auto& pts = polygon.points;
  for (size_t i = 0; i < pts.size(); ++i) {
    // The modulo joins the last point back to the first, closing the ring.
    if (SegmentMeetsBox(pts[i], pts[(i + 1) % pts.size()], wide)) return true;
  }
  return false;
}

// Even-odd rule; only used off the edges.
bool Inside(const Polygon& polygon, const XY& q) {
  bool in = false;
  const auto& pts = polygon.points;
  // j trails i around the ring. The y test guarantees the two ends differ in y before the
  // division, and each edge crossing to the right of q flips the state.
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    if ((pts[i].y > q.y) != (pts[j].y > q.y) &&
        q.x < (pts[j].x - pts[i].x) * (q.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x) {
      in = !in;
    }
  }
  return in;
}

// The first polygon holding the point decides, as the readers test it.
bool PlaceHolds(const BoundaryPlace& place, const XY& q) {
  for (const Polygon& polygon : place.polygons) {
    // An excluding ring (kind bit 0 set) found first means the place does not hold the point.
    if (Inside(polygon, q)) return (polygon.kind & 1) == 0;
  }
  return false;
}

void FileCell(const Box& bounds, const BoundaryPlace& place, uint32_t index, const Cell& cell,
              int deepest, std::vector<FiledId>& out) {
  const Box box = CellBox(bounds, cell);
  const bool crossed = std::any_of(place.polygons.begin(), place.polygons.end(),
                                   [&](const Polygon& p) { return EdgeMeetsBox(p, box); });
  // The root cell has no key in a trie index, so it is always split.
  if (!crossed && cell.level > 0) {
    // With no edge in the cell, the whole cell is on one side, so its center decides between
    // filing it as inside or skipping it.
    if (PlaceHolds(place, {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2})) {
      out.push_back({cell, 2 * index});
    }
    return;
  }
  // At the deepest allowed level, a crossed cell stops splitting and is filed as partly covered.
  if (cell.level >= deepest) {
    out.push_back({cell, 2 * index + 1});
    return;
  }
  // Each child appends two code bits, so codes grow from the coarse end.
  for (uint64_t k = 0; k < 4; ++k)
    FileCell(bounds, place, index, {cell.code << 2 | k, cell.level + 1}, deepest, out);
}

uint8_t WidthOf(const std::vector<uint32_t>& values) {
  // Returns the bit width of the largest value, with a minimum of 1. A maximum of 5 gives 3 bits,
  // and all zeros give 1.
  const uint32_t top = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  return static_cast<uint8_t>(std::max(1, static_cast<int>(std::bit_width(top))));
}

void AddNamesTrie(ContainerWriter& out, const std::string& name, const BoundaryTileSpec& spec) {
  std::map<std::string, std::vector<uint32_t>> words;
  for (uint32_t i = 0; i < spec.places.size(); ++i) {
    if (!spec.places[i].name) continue;
    for (const auto& word : spec.nameWords(*spec.places[i].name)) {
      if (word.empty()) continue;
      auto& ids = words[strings::toUtf8(word)];
      // Places are visited in ascending index, so a repeat can only be the last id; this keeps
      // each list sorted and unique for DeltaSet.
      if (ids.empty() || ids.back() != i) ids.push_back(i);
    }
  }
  std::map<std::string, Bytes> leaves;
  for (const auto& [word, ids] : words)
    leaves[word] = DeltaSet(ids);
  AddTrie(out, name, leaves);
}

}  // namespace

Bytes PackedArrayBytes(const std::vector<uint32_t>& values, uint8_t width) {
  ByteWriter w;
  w.U32(static_cast<uint32_t>(values.size()));
  w.U8(width);
  w.Append(PackBits(values, width));
  return w.Take();
}

Bytes U32ArrayBytes(const std::vector<uint32_t>& values) {
  ByteWriter w;
  for (uint32_t v : values)
    w.U32(v);
  return w.Take();
}

std::vector<FiledId> FileBoundaryCells(const CellGrid& grid, const Box& bounds,
                                       const std::vector<BoundaryPlace>& places, int splitLevels) {
  std::vector<FiledId> filed;
  for (uint32_t i = 0; i < places.size(); ++i) {
    // The box starts inverted and stays inverted for a place with no points, which the check below
    // then skips.
    Box box{1e300, 1e300, -1e300, -1e300};
    for (const Polygon& polygon : places[i].polygons) {
      for (const XY& p : polygon.points) {
        box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
               std::max(box.maxY, p.y)};
      }
    }
    if (box.minX > box.maxX) continue;
    // Split down to cells a 2^splitLevels-th of the place's size, wherever its
    // smallest enclosing cell lies.
    const Cell top = grid.SmallestCellOf(box);
    // span is the largest fraction of the bounds the place covers. sizeLevel is the level whose
    // cells match that size: span 0.1 gives floor(3.32) = 3, and a single point gives 64.
    const double span = std::max((box.maxX - box.minX) / (bounds.maxX - bounds.minX),
                                 (box.maxY - box.minY) / (bounds.maxY - bounds.minY));
    const int sizeLevel = span > 0 ? static_cast<int>(std::floor(-std::log2(span))) : 64;
    // With top.level 2, sizeLevel 3 and splitLevels 4, deepest is 7, capped at Depth()-1.
    const int deepest = std::min(std::max(top.level, sizeLevel) + splitLevels, grid.Depth() - 1);
    FileCell(bounds, places[i], i, top, deepest, filed);
  }
  return filed;
}

void AddBoundaryTile(ContainerWriter& out, const BoundaryTileSpec& spec) {
  // Missing name rules are only an error when some place has a name.
  if (!spec.nameWords && std::any_of(spec.places.begin(), spec.places.end(),
                                     [](const BoundaryPlace& p) { return p.name.has_value(); })) {
    throw std::invalid_argument("boundary tile: name key rules missing");
  }
  const MetaSpec& meta = spec.meta;
  out.Add(".c_meta", MetaBytes(meta, 2));

  const GridCoder coder{{meta.minLon - meta.margin, meta.minLat - meta.margin,
                         meta.maxLon + meta.margin, meta.maxLat + meta.margin},
                        meta.xBits,
                        meta.yBits};
  ByteWriter geometry;
  // offsets starts at 0 and gains the running size after each record, so record k spans offsets[k]
  // to offsets[k+1].
  std::vector<uint64_t> offsets = {0};
  std::vector<std::optional<std::string>> names;
  std::vector<uint32_t> parents, ranks, kinds;
  for (const BoundaryPlace& place : spec.places) {
    geometry.Append(RegionRecordBytes(coder, {place.center, place.polygons}, true));
    offsets.push_back(geometry.Size());
    names.push_back(place.name);
    // Parents are shifted by one, so that 0 stands for kNoParent.
    parents.push_back(place.parent == kNoParent ? 0 : place.parent + 1);
    ranks.push_back(place.rank);
    kinds.push_back(place.kind);
  }
  out.Add(".c_adm_polygons_geometry", geometry.Take());
  out.Add(".c_adm_polygons_geometry_offset", EliasFanoBytes(offsets));

  const Box bounds{meta.minLon, meta.minLat, meta.maxLon, meta.maxLat};
  const CellGrid grid(bounds);
  const auto filed = FileBoundaryCells(grid, bounds, spec.places, spec.splitLevels);
  if (spec.indexKind == GeoIndexKind::Trie) {
    AddTrieGeoIndex(out, ".c_adm_polygons_geoindex", filed);
  } else {
    AddIntervalGeoIndex(out, ".c_adm_polygons_geoindex", grid, filed);
  }

  AddStrings(out, ".c_adm_polygons_names", names);
  AddNamesTrie(out, ".c_adm_polygons_search", spec);
  // Parents and kinds are packed at the width of their largest value, while ranks are written as
  // plain u32 values.
  out.Add(".c_place_place_map", PackedArrayBytes(parents, WidthOf(parents)));
  out.Add(".c_adm_polygons_ranks", U32ArrayBytes(ranks));
  out.Add(".c_adm_polygons_types", PackedArrayBytes(kinds, WidthOf(kinds)));
}

Bytes BoundaryTileBytes(const BoundaryTileSpec& spec) {
  ContainerWriter out;
  AddBoundaryTile(out, spec);
  return out.Build();
}

}  // namespace testsupport
