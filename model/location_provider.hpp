// Implemented outside the core to tell where the device is and what the map
// shows; asked on the core's scheduler and must answer at once.
#pragma once

#include <optional>

#include "lumora/model/geometry.hpp"

namespace lumora::search {

class LocationProvider {
 public:
  virtual ~LocationProvider() = default;
  virtual std::optional<Point> getLocation() = 0;
  virtual std::optional<LonLatBBox> getViewport() = 0;
};

}  // namespace lumora::search
