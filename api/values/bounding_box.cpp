/*
 * Builds the smallest latitude and longitude box around a list of coordinates, tells whether a
 * coordinate falls inside it, and stores it as two keyed corner coordinates.
 */
#include "lumora/api/values/bounding_box.hpp"

#include <algorithm>

namespace LumoraSearch {

std::optional<BoundingBox> BoundingBox::from(
    const std::optional<std::vector<Coordinate>>& coordinates) {
  if (!coordinates || coordinates->empty()) return std::nullopt;
  // Both corners start at the first point, so one point gives a box of zero size. Example: points
  // (1, 5) and (3, 2) give south-west (1, 2) and north-east (3, 5).
  BoundingBox box(coordinates->front(), coordinates->front());
  for (const auto& c : *coordinates) {
    box.southWest.latitude = std::min(box.southWest.latitude, c.latitude);
    box.southWest.longitude = std::min(box.southWest.longitude, c.longitude);
    box.northEast.latitude = std::max(box.northEast.latitude, c.latitude);
    box.northEast.longitude = std::max(box.northEast.longitude, c.longitude);
  }
  return box;
}

// With ignoreBoundary a point on an edge counts as outside, so a zero-size box then contains
// nothing; without it, that box contains its own point.
bool BoundingBox::contains(Coordinate c, bool ignoreBoundary) const {
  if (ignoreBoundary) {
    return southWest.latitude < c.latitude && c.latitude < northEast.latitude &&
           southWest.longitude < c.longitude && c.longitude < northEast.longitude;
  }
  return southWest.latitude <= c.latitude && c.latitude <= northEast.latitude &&
         southWest.longitude <= c.longitude && c.longitude <= northEast.longitude;
}

}  // namespace LumoraSearch

using LumoraSearch::BoundingBox;

void lumora::host::Coding<BoundingBox>::encode(const Encoder& encoder, const BoundingBox& value) {
  auto keyed = encoder.keyed();
  keyed.encode("southWestCodable", value.southWest);
  keyed.encode("northEastCodable", value.northEast);
}

BoundingBox lumora::host::Coding<BoundingBox>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  // The keys match those encode writes; both corners are read with decode, not decodeIfPresent as
  // address fields are.
  const auto southWest = keyed.decode<LocationCoordinate2D>("southWestCodable");
  return {southWest, keyed.decode<LocationCoordinate2D>("northEastCodable")};
}
