// Test helpers around the HTTP service: one request whose answers are
// counted, and a gate that holds a server handler until the test opens it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "lumora/platform/common/http_service.hpp"

namespace lumora::test {

inline constexpr auto kPatience = std::chrono::seconds(30);

class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kPatience, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Sends one request through the process-wide service and keeps every answer
// it gets, with the thread that delivered it.
class Exchange {
 public:
  struct Answer {
    common::HttpResponse response;
    std::thread::id thread;
  };

  explicit Exchange(common::HttpRequest request) : state_(std::make_shared<State>()) {
    id_ = common::HttpServiceFactory::getInstance()->request(
        std::move(request), [state = state_](common::HttpResponse response) {
          std::lock_guard lock(state->mutex);
          state->answers.push_back({std::move(response), std::this_thread::get_id()});
          state->changed.notify_all();
        });
  }

  uint64_t id() const { return id_; }

  // The first answer; fails the test when none comes.
  Answer wait() const {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, kPatience, [&] { return !state_->answers.empty(); })) {
      ADD_FAILURE() << "request " << id_ << " was never answered";
      return {common::makeUnexpected(common::HttpRequestError{}), {}};
    }
    return state_->answers.front();
  }

  size_t answerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> answers;
  };

  std::shared_ptr<State> state_;
  uint64_t id_ = 0;
};

// Cancels `id` and returns what the service says: whether it was pending.
inline std::optional<bool> cancelAndWait(uint64_t id) {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> pending;
  };
  auto state = std::make_shared<State>();
  common::HttpServiceFactory::getInstance()->cancelRequest(id, [state](bool pending) {
    std::lock_guard lock(state->mutex);
    state->pending = pending;
    state->changed.notify_all();
  });
  std::unique_lock lock(state->mutex);
  state->changed.wait_for(lock, kPatience, [&] { return state->pending.has_value(); });
  return state->pending;
}

// Returns once the network thread has handled everything queued before the
// call, so any answer it was going to deliver by then has been delivered.
inline void drainServiceThread() {
  cancelAndWait(UINT64_MAX);
}

}  // namespace lumora::test
