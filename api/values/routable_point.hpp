// A named access point of a result for navigation.
#pragma once

#include <functional>
#include <string>

#include "lumora/api/values/coordinate.hpp"
#include "lumora/model/search_result.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

// Aggregate initialization takes point first, then name. Equality and hashing live in
// routable_point.cpp and use the same name comparison.
struct RoutablePoint {
  Coordinate point;
  std::string name;

  static RoutablePoint fromCore(const lumora::search::RoutablePoint& core) {
    // The core point goes through fromCorePoint, and the name is copied unchanged.
    return {fromCorePoint(core.point), core.name};
  }
  bool operator==(const RoutablePoint& other) const;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::RoutablePoint> {
  static void encode(const Encoder& encoder, const LumoraSearch::RoutablePoint& value);
  static LumoraSearch::RoutablePoint decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::RoutablePoint> {
  size_t operator()(const LumoraSearch::RoutablePoint& point) const;
};
