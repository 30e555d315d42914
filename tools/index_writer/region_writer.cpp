/*
 * Writes region boundary data: a metadata section in one of several versions and, for a list of
 * records, delta-coded polygon geometry, an Elias-Fano list of record offsets and a trie geo
 * index. GridCoder quantises points onto a 2^xBits by 2^yBits grid over the margin-widened box.
 * Each point is then coded as its interleaved difference from a reference grid point.
 */
#include "tools/index_writer/region_writer.hpp"

#include <cmath>

#include "tools/index_writer/succinct_writer.hpp"

namespace testsupport {

namespace {

void MetaString(ByteWriter& w, const std::string& s, uint32_t version) {
  // From version 2 on, the writer's String form is used. Earlier versions write a 32-bit length
  // followed by the raw characters.
  if (version >= 2) {
    w.String(s);
  } else {
    w.U32(static_cast<uint32_t>(s.size()));
    w.Raw(s);
  }
}

uint64_t Interleave(uint32_t x, uint32_t y) {
  uint64_t v = 0;
  // x bits go to even positions and y bits to odd ones, so two small differences give a small
  // value.
  for (int j = 0; j < 32; ++j)
    v |= uint64_t{x >> j & 1} << (2 * j) | uint64_t{y >> j & 1} << (2 * j + 1);
  return v;
}

uint64_t Delta(std::pair<uint32_t, uint32_t> from, std::pair<uint32_t, uint32_t> to) {
  return Interleave(ZigZag32(static_cast<int32_t>(to.first - from.first)),
                    ZigZag32(static_cast<int32_t>(to.second - from.second)));
}

uint32_t Predict(double max, uint32_t a, uint32_t b) {
  // Extrapolates by half the last step: a = 10, b = 6 gives 12, clamped to 0..max.
  double p = a + (static_cast<double>(a) - b) / 2;
  p = std::min(max, std::max(0.0, p));
  return static_cast<uint32_t>(p);
}

}  // namespace

Bytes MetaBytes(const MetaSpec& meta, uint32_t version) {
  ByteWriter w;
  if (version != 0) {
    w.Raw("LRA");
    w.U32(version);
  }
  for (double v : {meta.minLat, meta.minLon, meta.maxLat, meta.maxLon, meta.margin})
    w.F64(v);
  w.U32(meta.xBits);
  w.U32(meta.yBits);
  // Version 0 has two extra fixed fields here, and it writes two zero bytes where later versions
  // write the country codes.
  if (version == 0) {
    w.U32(0xDEAD);
    w.U64(0xBEEF);
  }
  w.U32(7);
  w.U32(8);
  w.U32(static_cast<uint32_t>(meta.named.size()));
  for (const auto& [name, value] : meta.named) {
    MetaString(w, name, version);
    w.U32(value);
  }
  w.U8(4);
  w.U8(5);
  if (version != 0) {
    MetaString(w, meta.countryCodes, version);
  } else {
    w.U8(0);
    w.U8(0);
  }
  return w.Take();
}

std::pair<uint32_t, uint32_t> GridCoder::Encode(const XY& p) const {
  const double sx = std::ldexp(1.0, static_cast<int>(xBits));
  const double sy = std::ldexp(1.0, static_cast<int>(yBits));
  // Rounds to the nearest step, so a point at maxX maps to 2^xBits.
  return {static_cast<uint32_t>(std::floor(sx * (p.x - box.minX) / (box.maxX - box.minX) + 0.5)),
          static_cast<uint32_t>(std::floor(sy * (p.y - box.minY) / (box.maxY - box.minY) + 0.5))};
}

Bytes RegionRecordBytes(const GridCoder& coder, const RegionRecord& record, bool withCenter) {
  ByteWriter w;
  // The box centre is the reference. With a center, the center is coded against it and becomes the
  // new reference.
  auto base =
      coder.Encode({(coder.box.minX + coder.box.maxX) / 2, (coder.box.minY + coder.box.maxY) / 2});
  if (withCenter) {
    const auto center = coder.Encode(*record.center);
    w.VarUint(Delta(base, center));
    base = center;
  }
  w.VarUint(record.polygons.size());
  const double maxX = std::ldexp(1.0, static_cast<int>(coder.xBits));
  const double maxY = std::ldexp(1.0, static_cast<int>(coder.yBits));
  for (const Polygon& polygon : record.polygons) {
    w.U8(polygon.kind);
    w.VarUint(polygon.points.size());
    std::vector<std::pair<uint32_t, uint32_t>> grid;
    for (const XY& p : polygon.points) {
      const auto g = coder.Encode(p);
      const size_t k = grid.size();
      // Each polygon's first point is coded against the reference and the second against the
      // first. Later points are coded against the extrapolation of the last two.
      std::pair<uint32_t, uint32_t> from = base;
      if (k == 1) from = grid[0];
      if (k >= 2) {
        from = {Predict(maxX, grid[k - 1].first, grid[k - 2].first),
                Predict(maxY, grid[k - 1].second, grid[k - 2].second)};
      }
      w.VarUint(Delta(from, g));
      grid.push_back(g);
    }
  }
  return w.Take();
}

void AddBoundaryFamily(ContainerWriter& out, const std::string& name, const MetaSpec& meta,
                       const std::vector<RegionRecord>& records, bool withCenter) {
  const GridCoder coder{{meta.minLon - meta.margin, meta.minLat - meta.margin,
                         meta.maxLon + meta.margin, meta.maxLat + meta.margin},
                        meta.xBits,
                        meta.yBits};
  // The cells use the unwidened bounds, with longitude as x.
  const CellGrid cells({meta.minLon, meta.minLat, meta.maxLon, meta.maxLat});
  ByteWriter geometry;
  std::vector<uint64_t> offsets = {0};
  std::vector<FiledId> filed;
  for (uint32_t i = 0; i < records.size(); ++i) {
    geometry.Append(RegionRecordBytes(coder, records[i], withCenter));
    offsets.push_back(geometry.Size());
    // The box starts inverted so that the first point sets every side.
    Box box{1e9, 1e9, -1e9, -1e9};
    for (const Polygon& polygon : records[i].polygons) {
      for (const XY& p : polygon.points) {
        box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
               std::max(box.maxY, p.y)};
      }
    }
    filed.push_back({cells.SmallestCellOf(box), 2 * i});
  }
  out.Add(name + "_geometry", geometry.Take());
  out.Add(name + "_geometry_offset", EliasFanoBytes(offsets));
  AddTrieGeoIndex(out, name + "_geoindex", filed);
}

}  // namespace testsupport
