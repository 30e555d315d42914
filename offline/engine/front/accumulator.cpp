#include "offline/engine/front/accumulator.hpp"

#include <algorithm>

#include "model/geo_utils.hpp"

namespace api {

double DistanceMetres(const kvist::Point& a, const kvist::Point& b) {
  return lumora::search::distanceOnEarth({a.x, a.y}, {b.x, b.y});
}

void Accumulator::Add(search::Type type, ResultItem item) {
  lumora::common::MutexLock lock(mutex_);
  if (type == search::Type::Place) {
    auto [first, last] = places_.equal_range(item.name);
    for (auto kept = first; kept != last; ++kept) {
      if (DistanceMetres(item.center, kept->second.center) < placeThreshold_) return;
    }
    places_.emplace(item.name, item);
  }
  items_.push_back(std::move(item));
}

std::vector<ResultItem> Accumulator::TakeSorted() {
  lumora::common::MutexLock lock(mutex_);
  std::sort(items_.begin(), items_.end(), RanksBefore);
  return std::move(items_);
}

}  // namespace api
