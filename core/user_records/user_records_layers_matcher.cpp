/*
 * Matches a server result to a user record, trying the layers in priority order. A result with a
 * centre is compared with the records in the grid cells around it. A result without a centre is
 * compared by the words of its name and by its first address. Adding or removing a layer advances
 * the edition, as every layer edit does.
 */
#include "lumora/core/user_records/user_records_layers_matcher.hpp"

#include <optional>
#include <string>
#include <vector>

#include "lumora/core/results/first_name.hpp"
#include "lumora/core/user_records/user_records_edition.hpp"
#include "lumora/model/geo_utils.hpp"
#include "lumora/text/search_key.hpp"

namespace lumora::search {
namespace {

// Cells searched on each side of a result's cell.
constexpr int32_t kCellRadius = 5;
// Nearest record accepted without an equal name: less than 5 m away.
constexpr double kMaxSquareMetres = 25.0;

// Only A to Z are folded; every other byte, including those of accented letters, must match
// exactly.
char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameStreet(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // A missing street on either side means no match, even when both are missing. Strings of
  // different lengths cannot match, because folding keeps the byte count.
  if (!a || !b || a->size() != b->size()) return false;
  for (size_t i = 0; i < a->size(); ++i) {
    if (asciiLower((*a)[i]) != asciiLower((*b)[i])) return false;
  }
  return true;
}

bool sameAddress(const SearchAddress& record, const SearchAddress& result) {
  // Only the street ignores ASCII case; every other part must be equal as its own type compares.
  return sameStreet(record.street, result.street) && record.houseNumber == result.houseNumber &&
         record.neighborhood == result.neighborhood && record.locality == result.locality &&
         record.postcode == result.postcode && record.place == result.place &&
         record.district == result.district && record.region == result.region &&
         record.country == result.country;
}

}  // namespace

void UserRecordsLayersMatcher::add(const LayerPtr& layer) {
  advanceUserRecordsEdition();
  layers_.insert(layer);
}

void UserRecordsLayersMatcher::remove(const LayerPtr& layer) {
  advanceUserRecordsEdition();
  layers_.erase(layer);
}

UserRecordsLayersMatcher::UserRecordHandle UserRecordsLayersMatcher::findBestUserRecordMatch(
    const SearchResult& result) const {
  // The first layer with any match wins, even if a lower-priority layer holds a closer record.
  for (const auto& layer : layers_) {
    auto handle = result.center ? findBestUserRecordMatchByLocation(layer, result)
                                : findBestUserRecordMatchByName(layer, result);
    if (handle.record) return handle;
  }
  return {};
}

UserRecordsLayersMatcher::UserRecordHandle
UserRecordsLayersMatcher::findBestUserRecordMatchByLocation(const LayerPtr& layer,
                                                            const SearchResult& result) const {
  if (!result.center) return {};
  const Point& p = *result.center;
  std::vector<const UserRecord*> candidates;
  // With a radius of 5, the search covers an 11 by 11 block of cells around the result's cell.
  layer->gridIndex().forEachNear(toPointI(p), kCellRadius,
                                 [&](const UserRecord* record) { candidates.push_back(record); });
  const std::string& name = firstName(result);
  // An equal name wins over distance; among several records with that name, the first in cell
  // order is taken.
  for (const UserRecord* record : candidates) {
    if (record->name == name) return layer->handle(record);
  }
  const PreciseNearbyDistance nearby(p.y);
  const UserRecord* nearest = nullptr;
  double nearestSquareKm = 0;
  for (const UserRecord* record : candidates) {
    // Every candidate came from the grid, so each one has a centre to dereference.
    const double squareKm = nearby.squareDistanceKm(*record->center, p);
    if (!nearest || squareKm < nearestSquareKm) {
      nearest = record;
      nearestSquareKm = squareKm;
    }
  }
  // Square kilometres times 1e6 gives square metres, and 25 is 5 m squared. A record 0.004 km away
  // gives 0.000016 km², which is 16 m², so it is accepted.
  if (nearest && nearestSquareKm * 1000000.0 < kMaxSquareMetres) return layer->handle(nearest);
  return {};
}

UserRecordsLayersMatcher::UserRecordHandle UserRecordsLayersMatcher::findBestUserRecordMatchByName(
    const LayerPtr& layer, const SearchResult& result) const {
  // Without an address there is nothing to compare against, so a name alone never matches.
  if (!result.addresses || result.addresses->empty()) return {};
  const std::string& name = firstName(result);
  // A name that cannot be normalized gives no match.
  const auto words = strings::tryNormalize(name);
  if (!words) return {};
  const SearchAddress& address = result.addresses->front();
  // Every word is looked up whole; the index only narrows the candidates, and the stored name must
  // still equal the result's name exactly.
  for (const auto& found : layer->nameIndex().findByWords(*words, false)) {
    const UserRecord* record = found.record;
    if (record->name == name && record->address && sameAddress(*record->address, address))
      return layer->handle(record);
  }
  return {};
}

}  // namespace lumora::search
