// The points of a route in travel order, shared by the options that search
// along it; routes compare by their points, not by identity.
#pragma once

#include <functional>
#include <vector>

#include "lumora/api/values/coordinate.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

class Route {
 public:
  explicit Route(std::vector<Coordinate> coordinates) : coordinates_(std::move(coordinates)) {}

  const std::vector<Coordinate>& coordinates() const { return coordinates_; }
  bool operator==(const Route&) const = default;

 private:
  std::vector<Coordinate> coordinates_;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::Route> {
  static void encode(const Encoder& encoder, const LumoraSearch::Route& value) {
    encoder.keyed().encode("coordinatesCodable", value.coordinates());
  }
  static LumoraSearch::Route decode(const Decoder& decoder) {
    return LumoraSearch::Route(
        decoder.keyed().decode<std::vector<LocationCoordinate2D>>("coordinatesCodable"));
  }
};

template <>
struct std::hash<LumoraSearch::Route> {
  size_t operator()(const LumoraSearch::Route& route) const {
    size_t seed = route.coordinates().size();
    for (const auto& coordinate : route.coordinates())
      LumoraSearch::hashCombine(seed, LumoraSearch::hashCoordinate(coordinate));
    return seed;
  }
};
