// Task schedulers: the sequenced one-worker scheduler that actors live on,
// the process-wide thread pool, and weak handles that outlive neither.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace lumora::common {

using Task = std::function<void()>;

class Scheduler : public std::enable_shared_from_this<Scheduler> {
 public:
  // What happens to queued work when a sequenced scheduler is destroyed.
  enum class DestructionPolicy {
    // Queued tasks are dropped; the worker finishes the task it runs, unjoined.
    Asynchronous = 0,
    // Tasks already due run before the destructor returns; delayed ones are dropped.
    Synchronous = 1,
  };

  virtual ~Scheduler() = default;

  // Queues `task` to run after `delay`; never runs it inside this call.
  // Sequenced schedulers run equal due times in posting order.
  virtual void schedule(Task task, std::chrono::nanoseconds delay = {}) = 0;

  // The clock that delays are measured on.
  virtual std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::now();
  }

  static std::shared_ptr<Scheduler> CreateSequenced(DestructionPolicy policy);
  // The scheduler whose task is running on this thread, if any.
  static std::shared_ptr<Scheduler> GetCurrent();
  // The process-wide pool; tasks may run concurrently, in any order.
  static std::shared_ptr<Scheduler> GetThreadPool();

  // Marks the calling thread as running tasks of `scheduler` for the scope's
  // lifetime; scheduler implementations wrap each task in one.
  class CurrentScope {
   public:
    explicit CurrentScope(std::weak_ptr<Scheduler> scheduler);
    ~CurrentScope();
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    std::weak_ptr<Scheduler> previous_;
  };
};

// A handle that does not keep its scheduler alive; posting through it after
// the scheduler is gone does nothing and says so.
class SchedulerHandle {
 public:
  SchedulerHandle() = default;
  explicit SchedulerHandle(const std::shared_ptr<Scheduler>& scheduler) : scheduler_(scheduler) {}

  // True when the task was queued.
  bool schedule(Task task, std::chrono::nanoseconds delay = {}) const {
    auto scheduler = scheduler_.lock();
    if (!scheduler) return false;
    scheduler->schedule(std::move(task), delay);
    return true;
  }
  std::shared_ptr<Scheduler> lock() const { return scheduler_.lock(); }

 private:
  std::weak_ptr<Scheduler> scheduler_;
};

}  // namespace lumora::common
