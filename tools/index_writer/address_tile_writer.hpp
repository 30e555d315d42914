// Writes a whole address tile: meta, address points on their grid, entrance
// deltas, street names bucketed by grid cell, the points' geo index, the
// house-number, street and postcode tries and the house-number texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/point_writer.hpp"
#include "tools/index_writer/region_writer.hpp"

namespace testsupport {

struct AddressPoint {
  XY position{};
  std::optional<XY> entrance;  // none: the point is its own entrance
  std::string street;          // as written; empty: no street
  std::string houseNumber;     // as written
  std::string postcode;        // as written
};

// The trie keys of an address point's texts. The writer files what these
// return and knows nothing of the search rules behind them:
// - the street trie holds each word of the street-name key of the street;
// - the house-number trie holds the normalized house number without delimiters;
// - the postcode trie holds each word of the normalized postcode.
struct AddressKeyRules {
  std::function<std::vector<std::u32string>(const std::string& street)> streetWords;
  std::function<std::u32string(const std::string& houseNumber)> houseNumberKey;
  std::function<std::vector<std::u32string>(const std::string& postcode)> postcodeWords;
};

struct AddressTileSpec {
  MetaSpec meta;
  GridSpec grid;
  uint8_t pointBits = 24;
  std::vector<AddressPoint> points;
  AddressKeyRules keys;
  bool withEntrances = true;
  // Bits per entrance value; a value that needs more goes to the exception records.
  uint8_t entranceBits = 12;
  uint8_t houseNumberWidth = 16;
  uint32_t metaVersion = 2;  // 0: no header; from 2 on strings have varint lengths
};

// Entrance values: u32 count, u8 width, values packed least significant bit
// first (at least 4 bytes), then (u32 id, u32 value) exceptions sorted by id.
Bytes EntranceBytes(const std::vector<uint32_t>& values, uint8_t width);
// Zigzag dx in the even bits, zigzag dy in the odd bits.
uint32_t EntranceValue(int32_t dx, int32_t dy);

// Writes the tile; returns, for each address point id, its index in spec.points.
std::vector<size_t> AddAddressTile(ContainerWriter& out, const AddressTileSpec& spec);

}  // namespace testsupport
