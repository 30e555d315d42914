// A latitude/longitude rectangle by its south-west and north-east corners;
// stored unchanged, never wrapping across the 180th meridian.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "lumora/api/values/coordinate.hpp"
#include "lumora/model/geometry.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

struct BoundingBox {
  Coordinate southWest;
  Coordinate northEast;

  BoundingBox(Coordinate southWest, Coordinate northEast)
      : southWest(southWest), northEast(northEast) {}
  // The smallest box holding every coordinate; nothing for an absent or
  // empty list.
  static std::optional<BoundingBox> from(const std::optional<std::vector<Coordinate>>& coordinates);

  // Edges inside unless `ignoreBoundary`; NaN is never inside.
  bool contains(Coordinate coordinate, bool ignoreBoundary) const;

  lumora::search::LonLatBBox toCore() const {
    return {toCorePoint(southWest), toCorePoint(northEast)};
  }
  static BoundingBox fromCore(const lumora::search::LonLatBBox& box) {
    return {fromCorePoint(box.min), fromCorePoint(box.max)};
  }

  bool operator==(const BoundingBox&) const = default;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::BoundingBox> {
  static void encode(const Encoder& encoder, const LumoraSearch::BoundingBox& value);
  static LumoraSearch::BoundingBox decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::BoundingBox> {
  size_t operator()(const LumoraSearch::BoundingBox& box) const {
    size_t seed = LumoraSearch::hashCoordinate(box.southWest);
    LumoraSearch::hashCombine(seed, LumoraSearch::hashCoordinate(box.northEast));
    return seed;
  }
};
