/*
 * Checks that the metadata can be written as JSON, then copies the caller's values into the common
 * load options and fills in defaults for what is absent.
 */
#include "lumora/api/engines/tile_region_load_options_builder.hpp"

#include <cmath>

namespace LumoraSearch {
namespace {

bool holdsOnlyFiniteNumbers(const lumora::feature::value& value) {
  // Only doubles are checked; strings, booleans and other scalars pass. Lists and maps are
  // searched to any depth, so [1.0, [NaN]] is refused.
  if (value.is<double>()) return std::isfinite(value.get<double>());
  if (value.is<lumora::feature::list>()) {
    for (const auto& item : value.get<lumora::feature::list>())
      if (!holdsOnlyFiniteNumbers(item)) return false;
  }
  if (value.is<lumora::feature::map>()) {
    for (const auto& [key, item] : value.get<lumora::feature::map>())
      if (!holdsOnlyFiniteNumbers(item)) return false;
  }
  return true;
}

bool isValidJsonObject(const lumora::feature::value& value) {
  return (value.is<lumora::feature::list>() || value.is<lumora::feature::map>()) &&
         holdsOnlyFiniteNumbers(value);
}

}  // namespace

std::optional<lumora::common::TileRegionLoadOptions> buildTileRegionLoadOptions(
    std::optional<lumora::feature::value> geometry,
    std::optional<std::vector<std::shared_ptr<const lumora::common::TilesetDescriptor>>>
        descriptors,
    std::optional<lumora::feature::value> metadata, bool acceptExpired,
    lumora::common::NetworkRestriction networkRestriction,
    std::optional<int64_t> averageBytesPerSecond) {
  if (metadata && !isValidJsonObject(*metadata)) return std::nullopt;
  lumora::common::TileRegionLoadOptions options;
  options.geometry = std::move(geometry);
  // Absent descriptors become an empty list.
  options.descriptors = std::move(descriptors).value_or(decltype(options.descriptors){});
  options.metadata = std::move(metadata);
  options.acceptExpired = acceptExpired;
  options.networkRestriction = networkRestriction;
  // A negative rate, such as -5, leaves the field at the options' default. A rate of 0 or more is
  // kept, so 1000 becomes 1000.
  if (averageBytesPerSecond && *averageBytesPerSecond >= 0)
    options.averageBytesPerSecond = static_cast<uint64_t>(*averageBytesPerSecond);
  return options;
}

}  // namespace LumoraSearch
