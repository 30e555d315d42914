// Values that name tiles, tile variants and stored regions, and the errors
// the tile store answers with.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace lumora::common {

// One tile of the quadtree; ordered by zoom, then x, then y.
struct TileCoord {
  uint32_t zoom = 0;
  uint32_t x = 0;
  uint32_t y = 0;

  auto operator<=>(const TileCoord&) const = default;
};

// One kind of tile data of one dataset at one version; ordered by kind, then
// dataset, then version, the texts byte-wise.
struct TileVariant {
  int32_t kind = 0;
  std::string dataset;
  std::string version;

  auto operator<=>(const TileVariant&) const = default;
};

// The wire numbering of the groups a store holds tiles in.
enum class TileStoreGroupType : uint32_t {
  Region = 1,
};

struct TileStoreGroupIdentifier {
  TileStoreGroupType type = TileStoreGroupType::Region;
  std::string id;

  bool operator==(const TileStoreGroupIdentifier&) const = default;
};

// The wire numbering of the data domains that store options apply to.
enum class TileDataDomain : uint32_t {
  Search = 2,
};

// Settings of one tile load. The directory-backed store keeps its tiles
// locally, so it reads none of them.
struct TileLoadOptions {
  std::string tag;  // free text that names the load in a store's own logs
  TileDataDomain domain = TileDataDomain::Search;
  uint32_t priority = 0;  // where a store queues loads, higher ones go first
};

// A region the store holds.
struct TileRegion {
  std::string id;

  bool operator==(const TileRegion&) const = default;
};

struct TileRegionLoadProgress {
  uint64_t completedTileCount = 0;
  uint64_t requiredTileCount = 0;

  bool operator==(const TileRegionLoadProgress&) const = default;
};

// Why a region could not be loaded or removed; the numbering is the wire one.
enum class TileRegionErrorType : uint32_t {
  Canceled = 0,
  DoesNotExist = 1,
  TilesetDescriptor = 2,
  DiskFull = 3,
  Other = 4,
  TileCountExceeded = 5,
};

struct TileRegionError {
  TileRegionErrorType type = TileRegionErrorType::Other;
  std::string message;

  bool operator==(const TileRegionError&) const = default;
};

// Why a listing, a tile list or a tile load could not be answered.
enum class TileStoreErrorType : uint32_t {
  NotFound = 0,
  Io = 1,
  Internal = 2,
};

struct TileStoreError {
  TileStoreErrorType type = TileStoreErrorType::Internal;
  std::string message;

  bool operator==(const TileStoreError&) const = default;
};

}  // namespace lumora::common
