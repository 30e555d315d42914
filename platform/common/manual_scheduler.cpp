/*
 * Runs scheduled tasks only when a test drives it. schedule files tasks in a queue against a fake
 * clock, runUntilIdle drains what is due now, and advance moves the clock in steps to each next
 * due time. The queue, the pending count and the clock share one mutex, which is never held while
 * a task runs, so tasks can schedule more.
 */
#include "lumora/platform/common/manual_scheduler.hpp"

namespace lumora::common {

std::shared_ptr<ManualScheduler> ManualScheduler::Create() {
  // new rather than make_shared, since the constructor is private.
  return std::shared_ptr<ManualScheduler>(new ManualScheduler());
}

void ManualScheduler::schedule(Task task, std::chrono::nanoseconds delay) {
  if (!task) return;
  MutexLock lock(mutex_);
  // A negative delay is treated as zero, so the task is due now.
  queue_.push(std::move(task), now_ + std::max(delay, std::chrono::nanoseconds{}));
  ++pending_;
}

std::chrono::steady_clock::time_point ManualScheduler::now() const {
  MutexLock lock(mutex_);
  return now_;
}

size_t ManualScheduler::pendingCount() const {
  MutexLock lock(mutex_);
  return pending_;
}

std::optional<Task> ManualScheduler::popDue() {
  MutexLock lock(mutex_);
  auto task = queue_.popDue(now_);
  if (task) --pending_;
  return task;
}

size_t ManualScheduler::runUntilIdle() {
  CurrentScope scope(weak_from_this());
  size_t count = 0;
  // popDue takes the lock once per task, so this same loop also finds a task that a running task
  // posts with no delay.
  while (auto task = popDue()) {
    (*task)();
    ++count;
  }
  return count;
}

// At time 0 with tasks due at 5 and 20, advance(10) runs what is due at 0, sets the clock to 5 and
// runs that task, then stops at 10 with the task due at 20 left.
size_t ManualScheduler::advance(std::chrono::nanoseconds by) {
  const auto target = now() + by;
  size_t count = runUntilIdle();
  for (;;) {
    {
      MutexLock lock(mutex_);
      auto due = queue_.nextDue();
      if (!due || *due > target) {
        now_ = target;
        break;
      }
      now_ = *due;
    }
    count += runUntilIdle();
  }
  return count;
}

}  // namespace lumora::common
