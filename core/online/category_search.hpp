// The pieces of a search by categories: the filter that keeps results of the
// asked categories, and the accumulator that merges one answer per category.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lumora/core/results/results_set.hpp"
#include "lumora/model/error.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

// True for a result to remove: none of its categories equals, as a search
// key, one of the asked categories. Texts that are not UTF-8 match nothing.
class CategoriesFilter {
 public:
  explicit CategoriesFilter(const std::vector<std::string>& categories);
  bool operator()(const FinalResult& result) const;

 private:
  std::vector<std::string> keys_;
};

// Gathers the answers of several requests and delivers once, after the last:
// the results in arrival order, or the error of the last failed request.
class ResultsAccumulator {
 public:
  using Callback = std::function<void(Expected<ResultsSet>)>;

  ResultsAccumulator(Callback callback, size_t pending);
  void operator()(Expected<ResultsSet> answer);

 private:
  common::Mutex mutex_;
  Callback callback_ LUMORA_GUARDED_BY(mutex_);
  size_t pending_ LUMORA_GUARDED_BY(mutex_);
  Expected<ResultsSet> merged_ LUMORA_GUARDED_BY(mutex_){ResultsSet{}};
};

}  // namespace lumora::search
