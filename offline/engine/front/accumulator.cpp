#include "offline/engine/front/accumulator.hpp"

#include <algorithm>

#include "model/geo_utils.hpp"

namespace api {

double DistanceMetres(const kvist::Point& a, const kvist::Point& b) {
  return lumora::search::distanceOnEarth({a.x, a.y}, {b.x, b.y});
}

bool Accumulator::Cut(const ResultItem& item) const {
  return keep_ == 0 || (items_.size() >= keep_ && !RanksBefore(item, items_.front()));
}

void Accumulator::Admit(std::vector<Candidate>& candidates) {
  lumora::common::MutexLock lock(mutex_);
  std::erase_if(candidates, [this](const Candidate& candidate) REQUIRES(mutex_) {
    const ResultItem& item = candidate.item;
    if (candidate.type == search::Type::Place) {
      auto [first, last] = places_.equal_range(item.name);
      for (auto kept = first; kept != last; ++kept) {
        if (DistanceMetres(item.center, kept->second) < placeThreshold_) return true;
      }
      places_.emplace(item.name, item.center);
    }
    return Cut(item);
  });
}

void Accumulator::Keep(std::vector<Candidate> admitted) {
  lumora::common::MutexLock lock(mutex_);
  for (auto& candidate : admitted) {
    if (Cut(candidate.item)) continue;
    if (items_.size() >= keep_) {
      std::pop_heap(items_.begin(), items_.end(), RanksBefore);
      items_.pop_back();
    }
    items_.push_back(std::move(candidate.item));
    std::push_heap(items_.begin(), items_.end(), RanksBefore);
  }
}

std::vector<ResultItem> Accumulator::TakeSorted() {
  lumora::common::MutexLock lock(mutex_);
  std::sort(items_.begin(), items_.end(), RanksBefore);
  return std::move(items_);
}

}  // namespace api
