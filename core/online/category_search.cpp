/*
 * Implements the category filter, which compares normalized search keys, and the accumulator,
 * which merges answers under its mutex and calls back once its pending count runs out.
 */
#include "lumora/core/online/category_search.hpp"

#include <algorithm>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/text/search_key.hpp"

namespace lumora::search {

CategoriesFilter::CategoriesFilter(const std::vector<std::string>& categories) {
  for (const auto& category : categories) {
    // A category that cannot be normalized is dropped, so it matches no result.
    if (auto key = strings::tryNormalize(category)) keys_.push_back(std::move(*key));
  }
}

bool CategoriesFilter::operator()(const FinalResult& result) const {
  return std::none_of(result.categories.begin(), result.categories.end(),
                      [&](const std::string& category) {
                        auto key = strings::tryNormalize(category);
                        return key && std::find(keys_.begin(), keys_.end(), *key) != keys_.end();
                      });
}

ResultsAccumulator::ResultsAccumulator(Callback callback, size_t pending)
    : callback_(std::move(callback)), pending_(pending) {}

void ResultsAccumulator::operator()(Expected<ResultsSet> answer) {
  common::MutexLock lock(mutex_);
  // Once an error is held, later successes are not merged; a later error replaces it.
  if (!answer) {
    merged_ = std::move(answer);
  } else if (merged_) {
    auto& results = merged_->results;
    std::move(answer->results.begin(), answer->results.end(), std::back_inserter(results));
    if (!answer->responseUUID.empty()) merged_->responseUUID = std::move(answer->responseUUID);
  }
  // A count of zero never calls back. The callback runs at most once, on the answer that takes the
  // count from one to zero.
  if (pending_ == 0 || --pending_ > 0) return;
  callback_(std::move(merged_));
}

}  // namespace lumora::search
