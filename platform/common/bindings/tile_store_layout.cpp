/*
 * Turns region ids, tile variants and tile coordinates into folder and file names and back. Ids
 * are percent-encoded, leaving only letters, digits, '-' and '_' as they are; numbers are plain
 * decimal, and the parts of a tile name are joined by dots. The parsers accept only names the
 * writers could produce, so a name maps back to one id or tile, and any other name in the folder
 * yields nothing.
 */
#include "lumora/platform/common/bindings/tile_store_layout.hpp"

#include <charconv>
#include <vector>

#include "lumora/platform/common/percent_encoding.hpp"

namespace lumora::common::bindings {
namespace {

constexpr std::string_view kRegionPrefix = "region_";
constexpr std::string_view kTileSuffix = "tile";
constexpr char kSeparator = '.';  // always encoded inside a part

bool keptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string encode(std::string_view text) {
  return percentEncode(text, keptAsIs, HexDigits::Upper);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts only what `encode` writes, so each id has exactly one name.
std::optional<std::string> decode(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = name[i];
    if (keptAsIs(c)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A '%' must be followed by two more characters. Any other character outside the kept set, or
    // an escape cut short at the end such as "ab%4", makes the whole name invalid.
    if (c != '%' || i + 2 >= name.size()) return std::nullopt;
    const int high = hexValue(name[i + 1]);
    const int low = hexValue(name[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto decoded = static_cast<unsigned char>(high << 4 | low);
    // An escape that decodes to a letter, digit, '-' or '_' would be a second spelling of the same
    // id, so it is refused.
    if (keptAsIs(decoded)) return std::nullopt;
    out.push_back(static_cast<char>(decoded));
    i += 2;
  }
  return out;
}

template <typename Int>
std::optional<Int> parseDecimal(std::string_view text) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // Example: "007" parses to 7 but prints back as "7", so it is refused.
  if (std::to_string(value) != text) return std::nullopt;  // no "+", leading zeros or "-0"
  return value;
}

// Example: "a..b" gives "a", "" and "b". An empty text gives one empty part, which the callers
// then reject by count or by parsing.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(kSeparator, start)) != std::string_view::npos;
       start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

std::string regionFolderName(std::string_view regionId) {
  return std::string(kRegionPrefix) + encode(regionId);
}

std::optional<std::string> regionIdFromFolderName(std::string_view name) {
  if (!name.starts_with(kRegionPrefix)) return std::nullopt;
  return decode(name.substr(kRegionPrefix.size()));
}

std::string tileFileName(const TileVariant& variant, const TileCoord& coord) {
  std::string name = std::to_string(variant.kind);
  for (const std::string& part :
       {encode(variant.dataset), encode(variant.version), std::to_string(coord.zoom),
        std::to_string(coord.x), std::to_string(coord.y), std::string(kTileSuffix)}) {
    name += kSeparator;
    name += part;
  }
  return name;
}

std::optional<std::pair<TileVariant, TileCoord>> tileFromFileName(std::string_view name) {
  const auto parts = split(name);
  // The seven parts are kind, dataset, version, zoom, x, y and the suffix. An encoded dataset or
  // version holds no dot, so the count is exact. Example: kind 3, dataset "osm", version "v1" and
  // tile 5/10/12 give "3.osm.v1.5.10.12.tile".
  if (parts.size() != 7 || parts[6] != kTileSuffix) return std::nullopt;
  const auto kind = parseDecimal<int32_t>(parts[0]);
  auto dataset = decode(parts[1]);
  auto version = decode(parts[2]);
  const auto zoom = parseDecimal<uint32_t>(parts[3]);
  const auto x = parseDecimal<uint32_t>(parts[4]);
  const auto y = parseDecimal<uint32_t>(parts[5]);
  if (!kind || !dataset || !version || !zoom || !x || !y) return std::nullopt;
  return std::pair{TileVariant{*kind, std::move(*dataset), std::move(*version)},
                   TileCoord{*zoom, *x, *y}};
}

}  // namespace lumora::common::bindings
