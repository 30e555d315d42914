/*
 * Keeps the state of a headless map: its visible rectangle and its pins. setRegion checks a region
 * and turns it into a rectangle. setVisibleMapRect checks every rectangle before storing it and is
 * the only place the rectangle changes. showAnnotations adds pins and fits the rectangle around
 * them.
 */
#include "lumora/api/facades/map_view.hpp"

#include <algorithm>
#include <cmath>

namespace LumoraSearch {

namespace {

bool isValidSpan(const CoordinateSpan& span) {
  // A NaN span fails each of these comparisons, so it is refused along with negative ones.
  return span.latitudeDelta >= 0 && span.latitudeDelta <= 180 && span.longitudeDelta >= 0 &&
         span.longitudeDelta <= 360;
}

}  // namespace

bool MapView::setRegion(const CoordinateRegion& region, bool animated) {
  if (!lumora::host::isValidCoordinate(region.center) || !isValidSpan(region.span)) return false;
  return setVisibleMapRect(mapRectForRegion(region), animated);
}

// The animated flag has no effect on this headless state.
bool MapView::setVisibleMapRect(const MapRect& rect, bool) {
  const bool finite = std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) &&
                      std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
  if (!finite || rect.size.width < 0 || rect.size.height < 0) return false;
  visibleMapRect_ = rect;
  return true;
}

void MapView::removeAnnotations(const std::vector<PointAnnotation>& annotations) {
  for (const auto& annotation : annotations) {
    const auto found = std::find(annotations_.begin(), annotations_.end(), annotation);
    // Only the first equal pin is erased for each given pin, so two equal pins on the map need two
    // entries to remove both.
    if (found != annotations_.end()) annotations_.erase(found);
  }
}

void MapView::showAnnotations(const std::vector<PointAnnotation>& annotations, bool animated) {
  if (annotations.empty()) return;
  annotations_.insert(annotations_.end(), annotations.begin(), annotations.end());
  // The fitted box covers only the new pins, not the ones already on the map.
  MapPoint low = mapPointForCoordinate(annotations.front().coordinate);
  MapPoint high = low;
  for (const auto& annotation : annotations) {
    const MapPoint point = mapPointForCoordinate(annotation.coordinate);
    low = {std::min(low.x, point.x), std::min(low.y, point.y)};
    high = {std::max(high.x, point.x), std::max(high.y, point.y)};
  }
  MapRect rect{low, {high.x - low.x, high.y - low.y}};
  // A single pin, or pins in one column, give a zero width. The current width is kept and centred
  // on them: a width of 1000 at x 5000 gives an origin of 4500.
  if (rect.size.width == 0) {
    rect.size.width = visibleMapRect_.size.width;
    rect.origin.x -= rect.size.width / 2;
  }
  if (rect.size.height == 0) {
    rect.size.height = visibleMapRect_.size.height;
    rect.origin.y -= rect.size.height / 2;
  }
  setVisibleMapRect(rect, animated);
}

}  // namespace LumoraSearch
