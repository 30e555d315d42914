// The items of one offline query as its worker tasks hand them in: every POI
// and street, and places unless an equal name lies nearer than the threshold;
// of those, the first `keep` in result order.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "offline/engine/context/search_result.hpp"
#include "offline/engine/front/result_item.hpp"
#include "platform/common/mutex.hpp"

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
  // Thread-safe: drops, in order, the candidates that cannot be among the
  // kept ones. A place that is no near namesake of an earlier one counts for
  // the check of later places even when it ranks too low to be kept. Needs
  // the items' ranking fields (score, identifier, name) and centres only.
  void Admit(std::vector<Candidate>& candidates);
  // Thread-safe: keeps admitted candidates' items, unless `keep` better ones
  // came meanwhile.
  void Keep(std::vector<Candidate> admitted);
  // Takes the kept items, in result order.
  std::vector<ResultItem> TakeSorted();

 private:
  // Whether the item ranks after all `keep` items held.
  bool Cut(const ResultItem& item) const REQUIRES(mutex_);

  std::multimap<std::string, kvist::Point> places_ GUARDED_BY(mutex_);
  double placeThreshold_;
  size_t keep_;
  // A heap whose top ranks last, while fewer than `keep` are held.
  std::vector<ResultItem> items_ GUARDED_BY(mutex_);
  lumora::common::Mutex mutex_;
};

// Metres between two points on the sphere of the offline engine.
double DistanceMetres(const kvist::Point& a, const kvist::Point& b);

}  // namespace api
