// A request's callback that passes on only the first answer, so a request
// whose code fails after it has answered is not answered a second time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace lumora::search {

template <typename Answer>
std::function<void(Answer)> answerOnce(std::function<void(Answer)> callback) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [answered, callback = std::move(callback)](Answer answer) {
    if (!answered->exchange(true)) callback(std::move(answer));
  };
}

}  // namespace lumora::search
