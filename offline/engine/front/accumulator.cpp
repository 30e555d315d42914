/*
 * Merges the candidates of one query's tiles under one mutex. For each tile, Admit trims the
 * tile's candidates against the current bounds without changing anything, and Keep then records
 * the tile's places by name, tightens bounds_ and holds the items that are not cut. TakeSorted
 * runs at the end: it settles namesake places by distance, merges identical place copies,
 * truncates to keep and moves the held items out. bounds_ never grows past keep ranks, while
 * places_ keeps the ranking fields of every place seen.
 */
#include "lumora/offline/engine/front/accumulator.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "lumora/model/geo_utils.hpp"

namespace api {
namespace {

bool IsPlace(const ResultItem& item) {
  return item.id.type == search::Type::Place;
}

bool PointsRankBefore(const ResultItem* a, const ResultItem* b) {
  return RanksBefore(*a, *b);
}

// What the cut and the namesake rule read of an item.
ResultItem RankingFields(const ResultItem& item) {
  ResultItem fields;
  fields.id = item.id;
  fields.name = item.name;
  fields.score = item.score;
  fields.center = item.center;
  return fields;
}

}  // namespace

double DistanceMetres(const kvist::Point& a, const kvist::Point& b) {
  return lumora::search::distanceOnEarth({a.x, a.y}, {b.x, b.y});
}

bool Accumulator::Cut(const ResultItem& item) const {
  // bounds_ is sorted best first, so rbegin is the worst bound. For example, with keep 2 and
  // bounds {A, B}, an item ranking after B is cut. With keep 0 every item is cut.
  return keep_ == 0 || (bounds_.size() >= keep_ && RanksBefore(*bounds_.rbegin(), item));
}

void Accumulator::Bound(const ResultItem& item) {
  if (IsPlace(item)) {
    auto& namesakes = places_[item.name];
    namesakes.push_back(item);
    if (namesakes.size() > 1) {
      // A namesake that does not beat its name's front adds no bound, because that name already
      // has one at or before it.
      if (!RanksBefore(item, namesakes.front())) return;
      // The name's bound moves up to its new best.
      bounds_.erase(namesakes.front());
      std::swap(namesakes.front(), namesakes.back());
    }
  }
  if (bounds_.size() >= keep_) {
    // The keep_ check stops rbegin from being read on an empty set.
    if (keep_ == 0 || !RanksBefore(item, *bounds_.rbegin())) return;
    bounds_.erase(std::prev(bounds_.end()));
  }
  bounds_.insert(item);
}

void Accumulator::Admit(std::vector<Candidate>& candidates) const {
  // Sorting the candidates lets the bound iterator and the count only move forward, so each bound
  // is counted once.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return RanksBefore(a.item, b.item); });
  lumora::common::MutexLock lock(mutex_);
  // Items sure to be kept before the candidate: the bounds, and the tile's
  // better candidates; of those, a place only when no other place of its
  // name is known, as its name's best stays kept whoever brings a better one.
  size_t before = 0;
  auto bound = bounds_.begin();
  std::set<std::string_view> ownPlaceNames;
  auto candidate = candidates.begin();
  for (; candidate != candidates.end(); ++candidate) {
    const ResultItem& item = candidate->item;
    for (; bound != bounds_.end() && RanksBefore(*bound, item); ++bound)
      ++before;
    // Every later candidate ranks even lower, so all of them are dropped from here on.
    if (before >= keep_) break;
    // A known name already has its best counted among the bounds or earlier in this tile, and a
    // better namesake would only replace it.
    if (!IsPlace(item) ||
        (!places_.contains(item.name) && ownPlaceNames.insert(item.name).second)) {
      ++before;
    }
  }
  candidates.erase(candidate, candidates.end());
}

void Accumulator::Keep(std::vector<Candidate> admitted) {
  lumora::common::MutexLock lock(mutex_);
  // All bounds are raised first so that Cut also sees the tile's own better items. Only the
  // ranking fields go into places_ and bounds_.
  for (const auto& candidate : admitted)
    Bound(RankingFields(candidate.item));
  for (auto& candidate : admitted) {
    if (!Cut(candidate.item)) held_.push_back(std::move(candidate.item));
  }
  // The tighter bounds may now cut items that earlier tiles left held.
  std::erase_if(held_,
                [this](const ResultItem& item) LUMORA_REQUIRES(mutex_) { return Cut(item); });
}

std::vector<const ResultItem*> Accumulator::WinningPlaces() const {
  std::vector<const ResultItem*> winners;
  std::vector<const ResultItem*> inOrder;
  for (const auto& [name, namesakes] : places_) {
    inOrder.clear();
    for (const auto& place : namesakes)
      inOrder.push_back(&place);
    std::sort(inOrder.begin(), inOrder.end(), PointsRankBefore);
    // Distances are only compared with the kept places of the current name.
    const size_t firstOfName = winners.size();
    for (const ResultItem* place : inOrder) {
      const bool beaten =
          std::any_of(winners.begin() + static_cast<std::ptrdiff_t>(firstOfName), winners.end(),
                      [&](const ResultItem* kept) {
                        return DistanceMetres(place->center, kept->center) < placeThreshold_;
                      });
      if (!beaten) winners.push_back(place);
    }
  }
  // Sorted by rank so that TakeSorted can find a winner by binary search. Held items are matched
  // by rank equivalence, not by address.
  std::sort(winners.begin(), winners.end(), PointsRankBefore);
  return winners;
}

std::vector<ResultItem> Accumulator::TakeSorted() {
  lumora::common::MutexLock lock(mutex_);
  const auto winners = WinningPlaces();
  std::erase_if(held_, [&](const ResultItem& item) {
    return IsPlace(item) &&
           !std::binary_search(winners.begin(), winners.end(), &item, PointsRankBefore);
  });
  std::sort(held_.begin(), held_.end(), RanksBefore);
  // Copies of one place that rank alike (one from each tile it lies in) are
  // one winner.
  held_.erase(std::unique(held_.begin(), held_.end(),
                          [](const ResultItem& a, const ResultItem& b) {
                            // RanksBefore also compares the centre, so only place copies that
                            // share score, id, name and centre merge. Non-places never merge.
                            return IsPlace(a) && !RanksBefore(a, b) && !RanksBefore(b, a);
                          }),
              held_.end());
  // Truncation comes last because dropped places can free slots.
  if (held_.size() > keep_) held_.resize(keep_);
  // This moves held_ out, leaving the accumulator with nothing to take again.
  return std::move(held_);
}

}  // namespace api
