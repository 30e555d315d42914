/*
 * Maps coordinates to quadtree cells over an index box and writes ids filed under those cells in
 * two encodings. CellGrid derives its depth from the box size and names cells either as base-4
 * digit text or as pre-order keys. AddTrieGeoIndex groups ids by digit text into trie leaves, and
 * AddIntervalGeoIndex feeds pre-order keys to IntervalIndexBytes. ZOrderKey numbers cells against
 * the grid's own depth, so its cells must come from a grid of that depth.
 */
#include "tools/index_writer/geo_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace testsupport {

CellGrid::CellGrid(const Box& bounds) : bounds_(bounds) {
  // This is the box extent relative to 360 by 180, taking the larger axis. A whole-world box gives
  // r = 1, and log2(800000) rounds to 20, so the depth is 20.
  const double r =
      std::max((bounds.maxX - bounds.minX) / 360.0, (bounds.maxY - bounds.minY) / 180.0);
  const long rounded = std::lround(std::log2(r * 800000.0));
  const int low = static_cast<int>(static_cast<uint8_t>(rounded));
  depth_ = low >= 31 ? 31 : std::max(low, 1);
}

Cell CellGrid::CellOf(double x, double y) const {
  // Each axis has 2^depth units. The unit is capped at the last one and halved, so cells sit at
  // level depth - 1. With depth 3, x at 0.6 of the width gives unit 4 and column 2. Column bits
  // then go to even positions and row bits to odd ones.
  const uint64_t units = uint64_t{1} << depth_;
  auto unit = [&](double v, double lo, double hi) {
    const auto u = static_cast<uint64_t>((v - lo) / ((hi - lo) / units));
    return std::min(u, units - 1) / 2;
  };
  const uint64_t col = unit(x, bounds_.minX, bounds_.maxX);
  const uint64_t row = unit(y, bounds_.minY, bounds_.maxY);
  Cell cell{0, depth_ - 1};
  for (int b = 0; b < 32; ++b)
    cell.code |= ((col >> b & 1) << (2 * b)) | ((row >> b & 1) << (2 * b + 1));
  return cell;
}

Cell CellGrid::SmallestCellOf(const Box& box) const {
  Cell a = CellOf(box.minX, box.minY);
  Cell b = CellOf(box.maxX, box.maxY);
  // Both corners drop their lowest digit per step until they meet, at level 0 at worst.
  while (!(a == b)) {
    a = {a.code >> 2, a.level - 1};
    b = {b.code >> 2, b.level - 1};
  }
  return a;
}

std::string CellGrid::DigitKey(const Cell& cell) {
  // The most significant digit comes first, so a level-2 cell with code 13 gives "31".
  std::string key;
  for (int i = cell.level - 1; i >= 0; --i)
    key += static_cast<char>('0' + (cell.code >> (2 * i) & 3));
  return key;
}

uint64_t CellGrid::ZOrderKey(const Cell& cell) const {
  // Pre-order numbering from 1: a subtree of height h holds (4^h - 1) / 3 cells.
  uint64_t key = 1;
  for (int level = 1; level <= cell.level; ++level) {
    const uint64_t digit = cell.code >> (2 * (cell.level - level)) & 3;
    const uint64_t subtree = ((uint64_t{1} << (2 * (depth_ - level))) - 1) / 3;
    // With depth 2, a level-1 cell with digit 2 gets 1 + 1 + 2 * 1 = 4, after the root 1 and its
    // siblings 2 and 3.
    key += 1 + digit * subtree;
  }
  return key;
}

bool CellGrid::Related(const Cell& a, const Cell& b) {
  const Cell& high = a.level <= b.level ? a : b;
  const Cell& low = a.level <= b.level ? b : a;
  return low.code >> (2 * (low.level - high.level)) == high.code;
}

void AddTrieGeoIndex(ContainerWriter& out, const std::string& name,
                     const std::vector<FiledId>& filed) {
  std::map<std::string, std::vector<uint32_t>> byKey;
  for (const FiledId& f : filed)
    byKey[CellGrid::DigitKey(f.cell)].push_back(f.id);
  std::map<std::string, Bytes> leaves;
  int n = 0;
  for (auto& [key, ids] : byKey) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Rice parameter from the mean gap, as a builder would choose it.
    const auto k =
        static_cast<uint8_t>(std::max<int>(1, std::bit_width(ids.back() / ids.size())) - 1);
    // Leaves alternate in key order: the 1st, 3rd and so on use delta coding, and the others use
    // Rice coding.
    leaves[key] = ++n % 2 ? DeltaSet(ids) : RiceSet(ids, k);
  }
  AddTrie(out, name, leaves);
}

namespace {

struct Item {
  uint64_t prefix;  // key bits above this level
  Bytes bytes;
};

}  // namespace

Bytes IntervalIndexBytes(std::vector<std::pair<uint64_t, uint32_t>> keyed, int levels,
                         int bitsPerLevel, int keyBytes) {
  ByteWriter out;
  out.U8(0x5A);
  if (keyed.empty()) {
    for (int i = 0; i < 3; ++i)
      out.U8(0);
    return out.Take();
  }
  out.U8(static_cast<uint8_t>(levels));
  out.U8(static_cast<uint8_t>(bitsPerLevel));
  out.U8(static_cast<uint8_t>(keyBytes));
  std::sort(keyed.begin(), keyed.end());

  std::vector<std::vector<Item>> byLevel(levels + 1);
  for (size_t i = 0; i < keyed.size();) {
    // A leaf holds all keys sharing the bits above their low keyBytes bytes. Each entry is those
    // bytes, low byte first, then the id delta.
    const uint64_t prefix = keyed[i].first >> (8 * keyBytes);
    ByteWriter leaf;
    uint32_t previous = 0;
    for (; i < keyed.size() && keyed[i].first >> (8 * keyBytes) == prefix; ++i) {
      for (int b = 0; b < keyBytes; ++b)
        leaf.U8(static_cast<uint8_t>(keyed[i].first >> (8 * b)));
      // Ids restart from 0 in each leaf and may fall when the key changes, hence the signed zigzag
      // delta.
      leaf.VarUint(ZigZag32(static_cast<int32_t>(keyed[i].second - previous)));
      previous = keyed[i].second;
    }
    byLevel[0].push_back({prefix, leaf.Take()});
  }
  const uint32_t children = 1u << bitsPerLevel;
  for (int level = 1; level <= levels; ++level) {
    uint32_t position = 0;  // of the next child, from the start of the level below
    const auto& below = byLevel[level - 1];
    for (size_t i = 0; i < below.size();) {
      const uint64_t prefix = below[i].prefix >> bitsPerLevel;
      std::vector<std::pair<uint32_t, uint32_t>> kids;  // child number, size
      const uint32_t first = position;
      for (; i < below.size() && below[i].prefix >> bitsPerLevel == prefix; ++i) {
        kids.emplace_back(static_cast<uint32_t>(below[i].prefix & (children - 1)),
                          static_cast<uint32_t>(below[i].bytes.size()));
        position += static_cast<uint32_t>(below[i].bytes.size());
      }
      // More than four children use a bitmap of 2^bitsPerLevel bits followed by the sizes.
      // Otherwise each child's number and size are listed.
      const bool bitmap = kids.size() > 4;
      ByteWriter node;
      // The low bit marks the bitmap form. The rest is the first child's byte position within the
      // level below.
      node.VarUint(uint64_t{first} << 1 | (bitmap ? 1 : 0));
      if (bitmap) {
        Bytes mask(children / 8);
        for (auto [c, s] : kids)
          mask[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
        node.Append(mask);
        for (auto [c, s] : kids)
          node.VarUint(s);
      } else {
        for (auto [c, s] : kids) {
          node.U8(static_cast<uint8_t>(c));
          node.VarUint(s);
        }
      }
      byLevel[level].push_back({prefix, node.Take()});
    }
  }
  // The table has one start per level plus the end, levels + 2 words after the 4 header bytes, so
  // 9 levels put level 0 at 48.
  uint32_t offset = 4 + 4 * static_cast<uint32_t>(levels + 2);
  for (int level = 0; level <= levels; ++level) {
    out.U32(offset);
    for (const Item& item : byLevel[level])
      offset += static_cast<uint32_t>(item.bytes.size());
  }
  out.U32(offset);
  for (const auto& items : byLevel) {
    for (const Item& item : items)
      out.Append(item.bytes);
  }
  return out.Take();
}

void AddIntervalGeoIndex(ContainerWriter& out, const std::string& name, const CellGrid& grid,
                         const std::vector<FiledId>& filed) {
  std::vector<std::pair<uint64_t, uint32_t>> keyed;
  for (const FiledId& f : filed)
    keyed.emplace_back(grid.ZOrderKey(f.cell), f.id);
  // Enough levels of 4 bits above 1-byte leaves for every key of this depth.
  const int keyBits = 2 * grid.Depth() + 1;
  // Depth 20 gives 41 key bits and (41 - 8 + 3) / 4 = 9 levels.
  const int levels = std::max(1, (keyBits - 8 + 3) / 4);
  out.Add(name, IntervalIndexBytes(keyed, levels, 4, 1));
}

}  // namespace testsupport
