/*
 * Maps the deviation's SAR type to and from core text, and compares and hashes route options by
 * route contents. Two options holding different Route objects with equal coordinates are therefore
 * equal and hash alike.
 */
#include "lumora/api/values/route_options.hpp"

#include "lumora/api/values/hashing.hpp"

namespace LumoraSearch {

std::optional<std::string> RouteOptions::Deviation::coreText(SARType type) {
  if (type == SARType::isochrone) return "isochrone";
  return std::nullopt;
}

RouteOptions::Deviation::SARType RouteOptions::Deviation::sarTypeFromCoreText(
    const std::optional<std::string>& text) {
  for (auto type : kAllSARTypes) {
    // An absent text matches none, "isochrone" matches isochrone, and any other text also falls to
    // none.
    if (coreText(type) == text) return type;
  }
  return SARType::none;
}

bool RouteOptions::operator==(const RouteOptions& other) const {
  // A missing route compares like a route with no coordinates, so a null route equals an empty
  // one. The temporary stays alive for the whole function because it is bound to a const
  // reference.
  const auto& a = route ? route->coordinates() : std::vector<Coordinate>{};
  const auto& b = other.route ? other.route->coordinates() : std::vector<Coordinate>{};
  return a == b && deviation == other.deviation;
}

}  // namespace LumoraSearch

using LumoraSearch::RouteOptions;

size_t std::hash<RouteOptions::Deviation>::operator()(
    const RouteOptions::Deviation& deviation) const {
  size_t seed = 0;
  // The duration is hashed as a whole, then the SAR type's enum index is combined.
  LumoraSearch::hashCombine(seed, std::hash<lumora::host::DurationMeasurement>{}(deviation.time));
  LumoraSearch::hashCombine(seed, static_cast<size_t>(deviation.sarType));
  return seed;
}

size_t std::hash<RouteOptions>::operator()(const RouteOptions& options) const {
  // A null route seeds 0. An empty route's hash seeds its size, also 0, and combines nothing, so
  // null and empty hash alike, matching operator==.
  size_t seed = options.route ? std::hash<LumoraSearch::Route>{}(*options.route) : 0;
  LumoraSearch::hashCombine(seed, std::hash<RouteOptions::Deviation>{}(options.deviation));
  return seed;
}
