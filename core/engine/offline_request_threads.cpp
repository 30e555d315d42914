#include "core/engine/offline_request_threads.hpp"

#include "platform/common/guarded_call.hpp"

namespace lumora::search {

std::shared_ptr<OfflineRequestThreads> OfflineRequestThreads::shared() {
  static std::mutex mutex;
  static std::weak_ptr<OfflineRequestThreads> slot;
  std::lock_guard lock(mutex);
  if (auto threads = slot.lock()) return threads;
  auto threads = std::make_shared<OfflineRequestThreads>();
  slot = threads;
  return threads;
}

void OfflineRequestThreads::run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (!state->queue.empty()) {
      auto request = std::move(state->queue.front());
      state->queue.pop_front();
      lock.unlock();
      common::callGuarded("An offline request", request, "Questra");
      request = nullptr;
      lock.lock();
      continue;
    }
    if (state->stopping) return;
    ++state->idle;
    state->wake.wait(lock);
    --state->idle;
  }
}

bool OfflineRequestThreads::post(std::function<void()> request) {
  std::lock_guard threadsLock(threadsMutex_);
  bool needThread = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    needThread = state_->idle <= state_->queue.size();
  }
  if (needThread && threads_.size() < kMaxThreads) {
    try {
      threads_.emplace_back([state = state_] { run(state); });
    } catch (const std::system_error&) {
      if (threads_.empty()) return false;  // queued work would never run
    }
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(request));
  }
  state_->wake.notify_one();
  return true;
}

OfflineRequestThreads::~OfflineRequestThreads() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  for (auto& thread : threads_) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // the last holder let go from inside a request
    } else {
      thread.join();
    }
  }
}

}  // namespace lumora::search
