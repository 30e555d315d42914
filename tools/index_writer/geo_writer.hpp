// Files objects under quadtree cells of an index box and writes both kinds of
// geo index: a trie of cell digit texts, or an interval index of z-order keys.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/index_writer/container_writer.hpp"

namespace testsupport {

struct Box {
  double minX, minY, maxX, maxY;
};

struct Cell {
  uint64_t code = 0;
  int level = 0;
  bool operator==(const Cell&) const = default;
};

// The quadtree over an index box as index files define it.
class CellGrid {
 public:
  explicit CellGrid(const Box& bounds);
  int Depth() const { return depth_; }
  Cell CellOf(double x, double y) const;
  // The smallest cell holding the whole box.
  Cell SmallestCellOf(const Box& box) const;
  static std::string DigitKey(const Cell& cell);
  uint64_t ZOrderKey(const Cell& cell) const;
  static bool Related(const Cell& a, const Cell& b);

 private:
  Box bounds_;
  int depth_;
};

struct FiledId {
  Cell cell;
  uint32_t id;
};

void AddTrieGeoIndex(ContainerWriter& out, const std::string& name,
                     const std::vector<FiledId>& filed);
// levels inner levels of bitsPerLevel bits over leaves of keyBytes-byte suffixes.
Bytes IntervalIndexBytes(std::vector<std::pair<uint64_t, uint32_t>> keyed, int levels,
                         int bitsPerLevel, int keyBytes);
void AddIntervalGeoIndex(ContainerWriter& out, const std::string& name, const CellGrid& grid,
                         const std::vector<FiledId>& filed);

}  // namespace testsupport
