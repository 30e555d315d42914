// A route and the deviation from it that a search along the route allows.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumora/api/values/route.hpp"
#include "lumora/platform/host/duration_measurement.hpp"

namespace LumoraSearch {

struct RouteOptions {
  struct Deviation {
    enum class SARType { isochrone, none };
    static constexpr std::array<SARType, 2> kAllSARTypes = {SARType::isochrone, SARType::none};

    // The single case `time`: a duration in any unit and the type.
    lumora::host::DurationMeasurement time;
    SARType sarType;

    // "isochrone", or nothing for none.
    static std::optional<std::string> coreText(SARType type);
    static SARType sarTypeFromCoreText(const std::optional<std::string>& text);

    bool operator==(const Deviation&) const = default;
  };

  std::shared_ptr<const Route> route;
  Deviation deviation;

  RouteOptions(std::shared_ptr<const Route> route, Deviation deviation)
      : route(std::move(route)), deviation(deviation) {}
  RouteOptions(std::shared_ptr<const Route> route, double seconds, Deviation::SARType sarType)
      : RouteOptions(std::move(route),
                     Deviation{lumora::host::DurationMeasurement::seconds(seconds), sarType}) {}

  // By the routes' coordinates, not their identity.
  bool operator==(const RouteOptions& other) const;
};

}  // namespace LumoraSearch

template <>
struct std::hash<LumoraSearch::RouteOptions::Deviation> {
  size_t operator()(const LumoraSearch::RouteOptions::Deviation& deviation) const;
};

template <>
struct std::hash<LumoraSearch::RouteOptions> {
  size_t operator()(const LumoraSearch::RouteOptions& options) const;
};
