// Keeps every outcome a facade hands to a completion, and whether each
// arrived on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "lumora/platform/host/pumped_queue.hpp"

namespace LumoraSearch::test {

template <typename Outcome>
class CompletionRecorder {
 public:
  explicit CompletionRecorder(std::shared_ptr<lumora::host::PumpedQueue> mainQueue)
      : mainQueue_(std::move(mainQueue)) {}

  // The recorder must outlive every call it is handed to.
  std::function<void(Outcome)> completion() {
    return [this](Outcome outcome) {
      allOnMainQueue = allOnMainQueue && mainQueue_->isCurrent();
      outcomes.push_back(std::move(outcome));
    };
  }

  std::vector<Outcome> outcomes;
  bool allOnMainQueue = true;

 private:
  std::shared_ptr<lumora::host::PumpedQueue> mainQueue_;
};

}  // namespace LumoraSearch::test
