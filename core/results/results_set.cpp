/*
 * List operations over one answer's results. uniqueByID sorts by id and drops repeats, which is
 * the ordering intersect requires of both sets. sortByDistance reorders by distance from a point,
 * and getInternalIDs maps internal ids to their positions.
 */
#include "lumora/core/results/results_set.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "lumora/model/geo_utils.hpp"

namespace lumora::search {

void ResultsSet::uniqueByID() {
  // Stable, so that of several results with one id the first in answer order stays.
  std::stable_sort(results.begin(), results.end(),
                   [](const FinalResult& a, const FinalResult& b) { return a.id < b.id; });
  // unique collapses only adjacent equal ids, keeping the first of each run, which the sort above
  // made contiguous.
  const auto end =
      std::unique(results.begin(), results.end(),
                  [](const FinalResult& a, const FinalResult& b) { return a.id == b.id; });
  results.erase(end, results.end());
}

// A linear merge over two id-sorted lists: ids {a,b,d} against {b,c,d} keep b and d, copied from
// this set.
void ResultsSet::intersect(const ResultsSet& other) {
  std::vector<FinalResult> kept;
  auto mine = results.begin();
  auto theirs = other.results.begin();
  while (mine != results.end() && theirs != other.results.end()) {
    if (mine->id < theirs->id) {
      ++mine;
    } else if (theirs->id < mine->id) {
      ++theirs;
    } else {
      kept.push_back(*mine);
      ++mine;
      ++theirs;
    }
  }
  results = std::move(kept);
}

void ResultsSet::sortByDistance(const Point& origin) {
  if (results.size() < 2) return;
  const PreciseNearbyDistance distance(origin.y);
  // Distances are computed once; one that is not a number (a centre read from
  // the text "nan") sorts after every real distance, keeping the order strict.
  constexpr double kNoCentre = -std::numeric_limits<double>::infinity();
  std::vector<double> keys(results.size());
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& center = results[i].center;
    const double key = center ? distance.squareDistanceKm(origin, *center) : kNoCentre;
    // A NaN is turned into +infinity so that the comparison stays a strict weak order.
    keys[i] = std::isnan(key) ? std::numeric_limits<double>::infinity() : key;
  }
  std::vector<size_t> order(results.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<FinalResult> sorted;
  sorted.reserve(results.size());
  for (const size_t i : order)
    sorted.push_back(std::move(results[i]));
  results = std::move(sorted);
}

std::unordered_map<std::string, uint32_t> ResultsSet::getInternalIDs() const {
  std::unordered_map<std::string, uint32_t> positions;
  for (size_t i = 0; i < results.size(); ++i) {
    // An empty internal id is also a key; for a repeated id, the later position overwrites the
    // earlier.
    positions[results[i].internalId] = static_cast<uint32_t>(i);
  }
  return positions;
}

}  // namespace lumora::search
