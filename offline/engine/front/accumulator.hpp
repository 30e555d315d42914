// The items of one offline query as its worker tasks hand them in: every POI
// and street, and of places sharing a name within the threshold the one first
// in result order; of those, the first `keep` in result order. The answer
// does not depend on the order in which the tasks finish.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lumora/offline/engine/context/search_result.hpp"
#include "lumora/offline/engine/front/result_item.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace api {

class Accumulator {
 public:
  explicit Accumulator(double placeThresholdMetres,
                       size_t keep = std::numeric_limits<size_t>::max())
      : placeThreshold_(placeThresholdMetres), keep_(keep) {}

  struct Candidate {
    search::Type type;
    ResultItem item;
    size_t hit;  // the caller's index of the hit it came from
  };
  // Thread-safe: drops the candidates of one tile that cannot be among the
  // kept ones whatever comes later, counting the items kept so far and the
  // tile's own better candidates; changes nothing else, so a tile that then
  // fails takes no part in the answer. Needs the items' ranking fields
  // (score, identifier, name, centre) only.
  void Admit(std::vector<Candidate>& candidates) const;
  // Thread-safe: notes the tile's places for the namesake rule and holds its
  // admitted candidates' items, unless `keep` better ones are sure to be
  // kept by now.
  void Keep(std::vector<Candidate> admitted);
  // Takes the kept items, in result order. Places are settled here, once
  // every namesake is known: in result order, a place is kept unless a kept
  // place of its name lies nearer than the threshold.
  std::vector<ResultItem> TakeSorted();

 private:
  struct ByRank {
    bool operator()(const ResultItem& a, const ResultItem& b) const { return RanksBefore(a, b); }
  };

  // Whether `keep` items sure to be kept rank before the item.
  bool Cut(const ResultItem& item) const LUMORA_REQUIRES(mutex_);
  // Notes a place for the namesake rule and counts an item in the cut's
  // bounds: POIs and streets are kept as they are; of each name's places,
  // one is kept at or before its best so far.
  void Bound(const ResultItem& item) LUMORA_REQUIRES(mutex_);
  // The places that no kept namesake before them lies nearer than the
  // threshold to, in result order.
  std::vector<const ResultItem*> WinningPlaces() const LUMORA_REQUIRES(mutex_);

  double placeThreshold_;
  size_t keep_;
  // Every place of the tiles kept so far, ranking fields only, by name; the
  // first of each list is the best of its name so far.
  std::map<std::string, std::vector<ResultItem>> places_ LUMORA_GUARDED_BY(mutex_);
  // The best `keep` ranks each of which is met or beaten by a kept item of
  // its own.
  std::set<ResultItem, ByRank> bounds_ LUMORA_GUARDED_BY(mutex_);
  std::vector<ResultItem> held_ LUMORA_GUARDED_BY(mutex_);
  mutable lumora::common::Mutex mutex_;
};

// Metres between two points on the sphere of the offline engine.
double DistanceMetres(const kvist::Point& a, const kvist::Point& b);

}  // namespace api
