/*
 * Builds an address tile from an AddressTileSpec into a container. Points are ordered cell by
 * cell, and within a cell by street, then passed to the point family, whose returned order fixes
 * the final ids. Every later section is indexed by those ids: entrances, bucketed street names,
 * geo index, the word tries and the house numbers. Trie keys come from the spec's key rules, and
 * each trie leaf is a delta-coded sorted id set.
 */
#include "tools/index_writer/address_tile_writer.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>

#include "lumora/text/utf.hpp"
#include "tools/index_writer/byte_writer.hpp"
#include "tools/index_writer/geo_writer.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/strings_writer.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace testsupport {

namespace {

// Cell number is column * rows + row, and points outside the grid are clamped to edge cells. For
// example, with originX 0, cellWidth 10 and 3 rows, x = 25 lands in column 2, and row 1 then gives
// 2*3+1 = 7.
uint32_t CellIndex(const GridSpec& g, const XY& p) {
  auto coord = [](double v, double origin, double size, uint32_t count) {
    const double c = std::floor((v - origin) / size);
    return static_cast<uint32_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
  };
  return coord(p.x, g.originX, g.cellWidth, g.columns) * g.rows +
         coord(p.y, g.originY, g.cellHeight, g.rows);
}

// Orders the points cell by cell and, within a cell, so that the street-name
// indexes of the bucketed strings (by first use) ascend.
std::vector<size_t> BucketOrder(const AddressTileSpec& spec) {
  std::vector<size_t> order(spec.points.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps the input order of points within a cell for the street sort below.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return CellIndex(spec.grid, spec.points[a].position) <
           CellIndex(spec.grid, spec.points[b].position);
  });
  std::map<std::string, size_t> firstUse;
  for (size_t begin = 0; begin < order.size();) {
    const uint32_t cell = CellIndex(spec.grid, spec.points[order[begin]].position);
    size_t end = begin;
    while (end < order.size() && CellIndex(spec.grid, spec.points[order[end]].position) == cell)
      ++end;
    auto key = [&](size_t i) {
      const std::string& s = spec.points[i].street;
      const auto it = firstUse.find(s);
      // Streets not used in an earlier cell get SIZE_MAX and sort after used ones, then by text.
      // With firstUse {"Main":0}, a cell holding Oak, Main, Elm orders Main, Elm, Oak.
      return std::make_pair(it == firstUse.end() ? SIZE_MAX : it->second, s);
    };
    std::stable_sort(order.begin() + begin, order.begin() + end,
                     [&](size_t a, size_t b) { return key(a) < key(b); });
    // emplace leaves existing entries alone, so each street keeps the index of its first use and
    // new streets are numbered in cell order.
    for (size_t k = begin; k < end; ++k)
      firstUse.emplace(spec.points[order[k]].street, firstUse.size());
    begin = end;
  }
  return order;
}

void AddWordTrie(ContainerWriter& out, const std::string& name,
                 const std::map<std::u32string, std::vector<uint32_t>>& ids) {
  std::map<std::string, Bytes> leaves;
  for (const auto& [key, list] : ids) {
    // Sorting and unique are needed because the same id is pushed twice when a text yields a word
    // twice.
    std::vector<uint32_t> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    leaves[strings::toUtf8(key)] = DeltaSet(sorted);
  }
  // An empty map writes no trie section at all.
  if (!leaves.empty()) AddTrie(out, name, leaves);
}

std::vector<uint32_t> FirstIds(const AddressTileSpec& spec, const std::vector<size_t>& order) {
  // Each cell gets one slot plus a final one. Counts go to cell+1, and the prefix sum then gives
  // each cell's first id, with the total last. Counts 2,0,3 give [0,2,2,5].
  std::vector<uint32_t> firstIds(uint64_t{spec.grid.columns} * spec.grid.rows + 1, 0);
  for (size_t i : order)
    ++firstIds[CellIndex(spec.grid, spec.points[i].position) + 1];
  std::partial_sum(firstIds.begin(), firstIds.end(), firstIds.begin());
  return firstIds;
}

HouseNumber StoredHouseNumber(const std::string& text, uint8_t width) {
  // Only canonical decimal numbers are stored as numbers: no leading zero except "0", and at most
  // 9 digits, so stoull cannot overflow.
  const bool digits =
      !text.empty() && text.size() <= 9 && (text == "0" || text[0] != '0') &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    const uint64_t v = std::stoull(text);
    // A number must also fit in width bits. With width 16, "65535" is stored as a number and
    // "65536" as text.
    if (v < (uint64_t{1} << width)) return static_cast<uint32_t>(v);
  }
  return std::optional<std::string>(text);
}

}  // namespace

// Only the low 16 bits of each zigzag value are interleaved. For dx=1, dy=-1: zx=2 puts bit 1 at
// bit 2 and zy=1 puts bit 0 at bit 1, giving 6.
uint32_t EntranceValue(int32_t dx, int32_t dy) {
  const uint32_t zx = ZigZag32(dx);
  const uint32_t zy = ZigZag32(dy);
  uint32_t v = 0;
  for (int k = 0; k < 16; ++k)
    v |= ((zx >> k & 1) << (2 * k)) | ((zy >> k & 1) << (2 * k + 1));
  return v;
}

Bytes EntranceBytes(const std::vector<uint32_t>& values, uint8_t width) {
  // All ones in width bits marks an escaped slot. With width 12, escape is 4095, and a value of
  // 5000 is packed as 4095 and recorded as (i, 5000). Because i ascends, the exceptions come out
  // sorted by id.
  const uint32_t escape = static_cast<uint32_t>((uint64_t{1} << width) - 1);
  // The packed area is at least 4 bytes, even for no values.
  Bytes area(std::max<size_t>(4, (values.size() * width + 7) / 8), 0);
  ByteWriter exceptions;
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t v = values[i];
    if (v >= escape) {
      exceptions.U32(static_cast<uint32_t>(i));
      exceptions.U32(v);
      v = escape;
    }
    PutBits(area, i * width, v, width);
  }
  ByteWriter w;
  w.U32(static_cast<uint32_t>(values.size()));
  w.U8(width);
  w.Append(area);
  w.Append(exceptions.Data());
  return w.Take();
}

std::vector<size_t> AddAddressTile(ContainerWriter& out, const AddressTileSpec& spec) {
  // Checked before any section is written, so a failure leaves the container untouched.
  if (!spec.keys.streetWords || !spec.keys.houseNumberKey || !spec.keys.postcodeWords) {
    throw std::invalid_argument("address tile: key rules missing");
  }
  const std::vector<size_t> sorted = BucketOrder(spec);
  std::vector<XY> positions;
  for (size_t i : sorted)
    positions.push_back(spec.points[i].position);
  // The point family returns its own order as indexes into positions. Composing that order with
  // sorted maps each final id to its spec.points index.
  const std::vector<size_t> cellOrder =
      AddPointFamily(out, ".c_poi", spec.grid, positions, spec.pointBits);
  std::vector<size_t> order;  // id -> index in spec.points
  for (size_t k : cellOrder)
    order.push_back(sorted[k]);

  out.Add(".c_meta", MetaBytes(spec.meta, spec.metaVersion));

  const Box bounds{spec.meta.minLon, spec.meta.minLat, spec.meta.maxLon, spec.meta.maxLat};
  const CellGrid cells(bounds);
  // The coder box is widened by the margin, so entrances slightly outside the bounds still encode.
  const GridCoder coder{{bounds.minX - spec.meta.margin, bounds.minY - spec.meta.margin,
                         bounds.maxX + spec.meta.margin, bounds.maxY + spec.meta.margin},
                        spec.meta.xBits,
                        spec.meta.yBits};
  std::vector<uint32_t> entrances;
  std::vector<std::string> streets;
  std::vector<FiledId> filed;
  std::vector<HouseNumber> houseNumbers;
  std::map<std::u32string, std::vector<uint32_t>> streetTrie, houseTrie, postcodeTrie;
  for (uint32_t id = 0; id < order.size(); ++id) {
    const AddressPoint& p = spec.points[order[id]];
    uint32_t entrance = 0;
    if (p.entrance) {
      const auto [ax, ay] = coder.Encode(p.position);
      const auto [ex, ey] = coder.Encode(*p.entrance);
      // The grid-unit difference is cast to int32, so an entrance left of or below the point gives
      // a negative offset.
      entrance = EntranceValue(static_cast<int32_t>(ex - ax), static_cast<int32_t>(ey - ay));
    }
    entrances.push_back(entrance);
    streets.push_back(p.street);
    filed.push_back({cells.CellOf(p.position.x, p.position.y), id});
    houseNumbers.push_back(StoredHouseNumber(p.houseNumber, spec.houseNumberWidth));
    if (!p.street.empty())
      for (const auto& word : spec.keys.streetWords(p.street))
        streetTrie[word].push_back(id);
    if (!p.houseNumber.empty()) houseTrie[spec.keys.houseNumberKey(p.houseNumber)].push_back(id);
    if (!p.postcode.empty())
      for (const auto& word : spec.keys.postcodeWords(p.postcode))
        postcodeTrie[word].push_back(id);
  }
  // Entrance values are computed either way; only the section depends on the flag.
  if (spec.withEntrances)
    out.Add(".c_poi_geometry_delta", EntranceBytes(entrances, spec.entranceBits));
  // Bucket boundaries are each cell's first id, counted over the points in final id order.
  AddBucketStrings(out, ".c_poi_street_name", FirstIds(spec, order), streets);
  // The geo index section is written only when there are points.
  if (!filed.empty()) AddTrieGeoIndex(out, ".c_poi_geoindex", filed);
  AddWordTrie(out, ".c_poi_housenums_search", houseTrie);
  AddWordTrie(out, ".c_poi_street_search", streetTrie);
  AddWordTrie(out, ".c_poi_postcodes_search", postcodeTrie);
  AddHouseNumbers(out, ".c_poi_housenums", houseNumbers, spec.houseNumberWidth);
  return order;
}

}  // namespace testsupport
