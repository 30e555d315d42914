#include "platform/host/pumped_queue.hpp"

namespace lumora::host {

void PumpedQueue::async(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  queued_.notify_all();
}

bool PumpedQueue::runNext() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (running_ || tasks_.empty()) return false;
    running_ = true;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  runTask(id(), label_, task);
  std::lock_guard lock(mutex_);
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
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

bool PumpedQueue::waitForTask(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return queued_.wait_until(lock, deadline, [this] { return !tasks_.empty(); });
}

}  // namespace lumora::host
