/*
 * A pool of at most kMaxThreads workers drains one FIFO queue. `post` adds a worker only when the
 * idle ones would not cover the queue. The destructor sets `stopping`, and each worker exits only
 * once the queue is empty. Workers hold State through their own shared_ptr, so a worker that is
 * detached keeps the queue, mutex and condition variable alive.
 */
#include "lumora/core/engine/offline_request_threads.hpp"

#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::search {

// The weak slot lets the pool die with its last holder; a later call then builds a fresh one.
std::shared_ptr<OfflineRequestThreads> OfflineRequestThreads::shared() {
  static common::Mutex mutex;
  // Never destroyed: an engine may still be starting while the process exits.
  static auto& slot LUMORA_GUARDED_BY(mutex) = *new std::weak_ptr<OfflineRequestThreads>;
  common::MutexLock lock(mutex);
  if (auto threads = slot.lock()) return threads;
  auto threads = std::make_shared<OfflineRequestThreads>();
  slot = threads;
  return threads;
}

void OfflineRequestThreads::run(const std::shared_ptr<State>& state) {
  common::MutexLock lock(state->mutex);
  for (;;) {
    if (!state->queue.empty()) {
      auto request = std::move(state->queue.front());
      state->queue.pop_front();
      // Unlocked while the request runs, so other workers and `post` can reach the queue.
      lock.unlock();
      common::callGuarded("An offline request", request, "Questra");
      // The request's captures are dropped outside the lock. Dropping them can release the pool's
      // last holder, which is why the destructor may run on a worker.
      request = nullptr;
      lock.lock();
      continue;
    }
    // Stopping is honored only with an empty queue, so requests queued before destruction still
    // run.
    if (state->stopping) return;
    ++state->idle;
    state->wake.wait(lock);
    --state->idle;
  }
}

bool OfflineRequestThreads::post(std::function<void()> request) {
  common::MutexLock threadsLock(threadsMutex_);
  bool needThread = false;
  {
    common::MutexLock lock(state_->mutex);
    if (state_->stopping) return false;
    // With 1 idle worker and 1 queued request, the new request would find none free, so a thread
    // is added. With 2 idle and 1 queued, none is needed.
    needThread = state_->idle <= state_->queue.size();
  }
  if (needThread && threads_.size() < kMaxThreads) {
    try {
      threads_.emplace_back([state = state_] { run(state); });
    } catch (const std::system_error&) {
      // When some worker exists, a failed thread start just leaves the request to queue for the
      // existing workers.
      if (threads_.empty()) return false;  // queued work would never run
    }
  }
  {
    common::MutexLock lock(state_->mutex);
    state_->queue.push_back(std::move(request));
  }
  state_->wake.notify_one();
  return true;
}

OfflineRequestThreads::~OfflineRequestThreads() {
  {
    common::MutexLock lock(state_->mutex);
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
