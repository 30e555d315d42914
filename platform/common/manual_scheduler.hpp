// A sequenced scheduler on a clock that only moves when a test says so: tasks
// run on the test's thread, inside `advance` and `runUntilIdle`.
#pragma once

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/scheduler.hpp"
#include "lumora/platform/common/task_queue.hpp"

namespace lumora::common {

class ManualScheduler final : public Scheduler {
 public:
  static std::shared_ptr<ManualScheduler> Create();

  void schedule(Task task, std::chrono::nanoseconds delay = {}) override;
  std::chrono::steady_clock::time_point now() const override;

  // Runs every task due now, including those they post with no delay.
  // Returns the number of tasks run.
  size_t runUntilIdle();
  // Moves the clock forward by `by`, running tasks in due order, each with
  // the clock set to its due time.
  size_t advance(std::chrono::nanoseconds by);
  size_t pendingCount() const;

 private:
  ManualScheduler() = default;
  std::optional<Task> popDue();

  mutable Mutex mutex_;
  TaskQueue queue_ LUMORA_GUARDED_BY(mutex_);
  size_t pending_ LUMORA_GUARDED_BY(mutex_) = 0;
  std::chrono::steady_clock::time_point now_ LUMORA_GUARDED_BY(mutex_){};
};

}  // namespace lumora::common
