/*
 * Gives RoutablePoint equality, hashing and keyed storage. Names are compared and hashed through
 * the text-equivalence helpers rather than byte by byte.
 */
#include "lumora/api/values/routable_point.hpp"

#include "lumora/api/values/text_equivalence.hpp"

namespace LumoraSearch {

bool RoutablePoint::operator==(const RoutablePoint& other) const {
  // textEqual and textHash must agree: any two names that textEqual treats as equal must get the
  // same textHash, or equal points could hash apart.
  return point == other.point && textEqual(name, other.name);
}

}  // namespace LumoraSearch

using LumoraSearch::RoutablePoint;

size_t std::hash<RoutablePoint>::operator()(const RoutablePoint& point) const {
  size_t seed = LumoraSearch::hashCoordinate(point.point);
  LumoraSearch::hashCombine(seed, LumoraSearch::textHash(point.name));
  return seed;
}

void lumora::host::Coding<RoutablePoint>::encode(const Encoder& encoder,
                                                 const RoutablePoint& value) {
  auto keyed = encoder.keyed();
  // The key is "pointCodable", not "point". decode reads the same key, so both must change
  // together.
  keyed.encode("pointCodable", value.point);
  keyed.encode("name", value.name);
}

RoutablePoint lumora::host::Coding<RoutablePoint>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  RoutablePoint point;
  point.point = keyed.decode<LocationCoordinate2D>("pointCodable");
  point.name = keyed.decode<std::string>("name");
  return point;
}
