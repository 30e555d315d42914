// A headless map view: the rectangle of the map on screen, in map points,
// and the pins placed on it. A view of the platform would draw this state.
#pragma once

#include <string>
#include <vector>

#include "lumora/api/facades/map_geometry.hpp"

namespace LumoraSearch {

struct PointAnnotation {
  Coordinate coordinate;
  std::string title;
  bool operator==(const PointAnnotation&) const = default;
};

class MapView {
 public:
  // Shows the region's rectangle. A centre that is not a valid coordinate, or
  // a span that is negative, not a number, or wider than the world, is
  // refused and leaves the map as it was.
  bool setRegion(const CoordinateRegion& region, bool animated);

  const MapRect& visibleMapRect() const { return visibleMapRect_; }
  // A rectangle of negative or non-finite size, or at a non-finite origin,
  // is refused and leaves the map as it was.
  bool setVisibleMapRect(const MapRect& rect, bool animated);

  const std::vector<PointAnnotation>& annotations() const { return annotations_; }
  // Removes one pin equal to each given one.
  void removeAnnotations(const std::vector<PointAnnotation>& annotations);
  // Adds the pins and moves the map onto the smallest rectangle that holds
  // them all; a side that would be empty keeps its length around them.
  // Nothing changes for an empty list.
  void showAnnotations(const std::vector<PointAnnotation>& annotations, bool animated);

 private:
  MapRect visibleMapRect_{{0, 0}, {kMapWorldSize, kMapWorldSize}};
  std::vector<PointAnnotation> annotations_;
};

}  // namespace LumoraSearch
