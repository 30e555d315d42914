/*
 * Converts ranked front items into core search results, moving their texts. Each result gets the
 * serialized identifier, the result type for the item's kind, the centre, any entrance as a
 * routable point, the formatted address, parents mapped to address fields, and the distance from
 * the origin when one is given.
 */
#include "lumora/offline/engine/front/result_conversion.hpp"

#include <cmath>

#include "lumora/model/geo_utils.hpp"

namespace lumora::search {
namespace {

// Beyond 200 km the flat approximation gives way to the great circle.
constexpr double kFlatDistanceLimitKm2 = 40000;

std::vector<ResultType> typesOf(::search::Type type) {
  switch (type) {
    case ::search::Type::Poi:
      // A POI is reported as an address, and a kind outside the switch yields no types.
      return {ResultType::Address};
    case ::search::Type::Street:
      return {ResultType::Street};
    case ::search::Type::Place:
      return {ResultType::Place};
  }
  return {};
}

// The field a parent's name goes to: the lowest of its kind bits 1 to 16.
std::optional<std::string>* fieldFor(uint8_t kindBits, SearchAddress& address) {
  // The lowest set bit wins, so kind bits 6 (2|4) go to locality. Zero or higher bits give null,
  // and that parent's name is dropped.
  if (kindBits & 1) return &address.neighborhood;
  if (kindBits & 2) return &address.locality;
  if (kindBits & 4) return &address.place;
  if (kindBits & 8) return &address.region;
  if (kindBits & 16) return &address.country;
  return nullptr;
}

SearchResult convert(api::ResultItem&& item, const std::optional<Point>& origin,
                     const std::optional<PreciseNearbyDistance>& nearby) {
  SearchResult result;
  result.id = item.id.Serialize();
  result.types = typesOf(item.id.type);
  const Point center{item.center.x, item.center.y};
  result.center = center;
  if (item.entrance) {
    result.routablePoints = std::vector<RoutablePoint>{{{item.entrance->x, item.entrance->y}, ""}};
  }
  if (std::string address = item.FormatAddress(); !address.empty()) {
    result.descrAddress = std::move(address);
  }
  result.names = {std::move(item.name)};
  result.languages = {"def"};

  SearchAddress address;
  if (!item.houseNumber.empty()) address.houseNumber = std::move(item.houseNumber);
  if (!item.street.empty()) address.street = std::move(item.street);
  for (auto& [kindBits, name] : item.parents) {
    // Parents come nearest first, so a farther parent of the same field overwrites a nearer one.
    if (auto* field = fieldFor(kindBits, address)) *field = std::move(name);
  }
  result.addresses = std::vector<SearchAddress>{std::move(address)};

  if (origin) {
    // nearby is set whenever origin is. The limit of 40000 square km is (200 km)², and beyond it
    // the great-circle metres are used. For example, 10000 square km gives sqrt 100 × 1000 =
    // 100000 m.
    const double squareKm = nearby->squareDistanceKm(center, *origin);
    result.distance = squareKm > kFlatDistanceLimitKm2 ? distanceOnEarth(center, *origin)
                                                       : std::sqrt(squareKm) * 1000;
  }
  return result;
}

}  // namespace

void appendConvertedResults(std::vector<api::ResultItem>&& items,
                            const std::optional<Point>& origin, uint64_t limit,
                            std::vector<SearchResult>& results) {
  std::optional<PreciseNearbyDistance> nearby;
  // Built once from the origin's y and reused for every item.
  if (origin) nearby.emplace(origin->y);
  // Items past the limit are left unmoved.
  const uint64_t count = std::min<uint64_t>(limit, items.size());
  for (uint64_t i = 0; i < count; ++i)
    results.push_back(convert(std::move(items[i]), origin, nearby));
}

}  // namespace lumora::search
