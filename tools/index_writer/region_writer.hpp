// Writes boundary families (region records with polygons, their offsets and a
// geo index) and ".c_meta" sections of each format version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/geo_writer.hpp"
#include "tools/index_writer/point_writer.hpp"

namespace testsupport {

struct MetaSpec {
  double minLat, minLon, maxLat, maxLon, margin;
  uint32_t xBits, yBits;
  std::vector<std::pair<std::string, uint32_t>> named;
  std::string countryCodes;  // written from version 1 on
};

// Version 0 has no header; from version 2 strings have varint lengths.
Bytes MetaBytes(const MetaSpec& meta, uint32_t version);

struct Polygon {
  uint8_t kind;
  std::vector<XY> points;
};

struct RegionRecord {
  std::optional<XY> center;
  std::vector<Polygon> polygons;
};

// The point coder's grid over a box, written independently of the readers.
struct GridCoder {
  Box box;
  uint32_t xBits, yBits;
  std::pair<uint32_t, uint32_t> Encode(const XY& p) const;
};

Bytes RegionRecordBytes(const GridCoder& coder, const RegionRecord& record, bool withCenter);

// Sections N_geometry, N_geometry_offset and N_geoindex (trie kind) for the
// records; each record is filed under the cell of its polygons' box, id 2 * index.
void AddBoundaryFamily(ContainerWriter& out, const std::string& name, const MetaSpec& meta,
                       const std::vector<RegionRecord>& records, bool withCenter);

}  // namespace testsupport
