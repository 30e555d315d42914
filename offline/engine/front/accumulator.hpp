// The items of one offline query as its worker tasks hand them in: every POI
// and street, and places unless an equal name lies nearer than the threshold.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "offline/engine/context/search_result.hpp"
#include "offline/engine/front/result_item.hpp"
#include "platform/common/mutex.hpp"

namespace api {

class Accumulator {
 public:
  explicit Accumulator(double placeThresholdMetres) : placeThreshold_(placeThresholdMetres) {}

  // Thread-safe; the places check and the append are one step.
  void Add(search::Type type, ResultItem item);
  // Takes the kept items, in result order.
  std::vector<ResultItem> TakeSorted();

 private:
  std::multimap<std::string, ResultItem> places_;
  double placeThreshold_;
  std::vector<ResultItem> items_ GUARDED_BY(mutex_);
  lumora::common::Mutex mutex_;
};

// Metres between two points on the sphere of the offline engine.
double DistanceMetres(const kvist::Point& a, const kvist::Point& b);

}  // namespace api
