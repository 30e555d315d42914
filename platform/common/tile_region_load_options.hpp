// What a tile-region load fetches and from where.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/common/feature_value.hpp"
#include "lumora/platform/common/tileset_descriptor.hpp"

namespace lumora::common {

enum class NetworkRestriction : uint32_t {
  None = 0,
  DisallowExpensive = 1,
  DisallowAll = 2,
};

struct TileRegionLoadOptions {
  std::optional<feature::value> geometry;  // a GeoJSON geometry
  std::vector<std::shared_ptr<const TilesetDescriptor>> descriptors;
  std::optional<feature::value> metadata;
  bool acceptExpired = false;
  // DisallowAll refuses a package behind a URL.
  NetworkRestriction networkRestriction = NetworkRestriction::None;
  std::optional<uint64_t> averageBytesPerSecond;
  // The region package: a folder, or an https URL (http only to this machine).
  std::string source;
};

}  // namespace lumora::common
