/*
 * Runs tasks only when the owner calls runNext or drain, with waitForTask to sleep until work
 * arrives. The mutex guards tasks_ and running_; running_ stays set for the whole task, so one
 * task at a time runs across all threads.
 */
#include "lumora/platform/host/pumped_queue.hpp"

#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {

void PumpedQueue::async(Task task) {
  {
    common::MutexLock lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Notifies after the lock is released, waking any waitForTask.
  queued_.notify_all();
}

bool PumpedQueue::runNext() {
  Task task;
  {
    common::MutexLock lock(mutex_);
    if (running_ || tasks_.empty()) return false;
    running_ = true;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // The lock is released while the task runs, so it may queue more work; a nested runNext or drain
  // returns false or 0 because running_ is still set.
  runTask(id(), label_, task);
  common::MutexLock lock(mutex_);
  running_ = false;
  return true;
}

size_t PumpedQueue::drain(size_t limit) {
  size_t ran = 0;
  while (ran < limit && runNext())
    ++ran;
  return ran;
}

size_t PumpedQueue::pendingCount() const {
  common::MutexLock lock(mutex_);
  return tasks_.size();
}

bool PumpedQueue::waitForTask(std::chrono::steady_clock::time_point deadline) {
  common::MutexLock lock(mutex_);
  while (tasks_.empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The loop rechecks after each wakeup; a deadline already past returns false without waiting.
    queued_.wait_until(lock, deadline);
  }
  return true;
}

}  // namespace lumora::host
