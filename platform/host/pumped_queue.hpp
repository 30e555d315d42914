// A queue whose tasks run only when its owner pumps it: the host-drained main
// queue, and the step-by-step queue of tests.
#pragma once

#include <chrono>
#include <deque>
#include <thread>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_queue.hpp"

namespace lumora::host {

class PumpedQueue final : public DispatchQueue {
 public:
  // The thread that makes the queue is its owner, the one that pumps it.
  explicit PumpedQueue(std::string label) : label_(std::move(label)) {}

  void async(Task task) override;
  const std::string& label() const override { return label_; }
  bool ownsCallingThread() const override {
    return isCurrent() || std::this_thread::get_id() == owner_;
  }

  // Runs the oldest task on the calling thread; false when none was run
  // (empty, or the queue is already running a task on some thread).
  bool runNext();
  // Runs tasks, including those they queue, until the queue is empty or
  // `limit` tasks ran. Returns the number run; 0 when called from a task of
  // this queue, which would break the one-at-a-time order.
  size_t drain(size_t limit = static_cast<size_t>(-1));
  size_t pendingCount() const;
  // Blocks until a task is queued or `deadline` passes; true when a task
  // waits. Lets a host without a run loop of its own sleep between drains
  // instead of polling.
  bool waitForTask(std::chrono::steady_clock::time_point deadline);

 private:
  mutable common::Mutex mutex_;
  common::CondVar queued_;
  std::deque<Task> tasks_ LUMORA_GUARDED_BY(mutex_);
  bool running_ LUMORA_GUARDED_BY(mutex_) = false;
  std::string label_;
  const std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace lumora::host
