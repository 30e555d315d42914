// Writes a point family: the prediction grid (ids numbered cell by cell,
// column-major) and the bit-packed in-cell offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/index_writer/container_writer.hpp"

namespace testsupport {

struct GridSpec {
  uint32_t columns, rows;
  double originX, originY, cellWidth, cellHeight;
};

struct XY {
  double x, y;
};

// Returns, for each written id, the index of its point in `points`.
std::vector<size_t> AddPointFamily(ContainerWriter& out, const std::string& name,
                                   const GridSpec& grid, const std::vector<XY>& points,
                                   uint8_t bits);

Bytes GridBytes(const GridSpec& grid, const std::vector<uint32_t>& firstIds);

}  // namespace testsupport
