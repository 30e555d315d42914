#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/scheduler.hpp"
#include "lumora/platform/common/task_queue.hpp"

namespace lumora::common {
namespace {

// What the idle worker sleeps on: a futex word that posters bump. A
// condition variable would do, but its waiter takes the lock back marked as
// contended, so every wake-up costs one more system call at the next unlock.
class WakeSignal {
 public:
  // Read under the queue's lock, before sleeping: a wake-up after it ends
  // the sleep, even one that comes before the sleep starts.
  uint32_t ticket() const { return word_.load(std::memory_order_acquire); }

  // Returns after a wake-up, at `deadline`, or early for no reason.
  void sleep(uint32_t ticket, std::optional<TaskQueue::TimePoint> deadline) {
    timespec until{};
    if (deadline) {
      // Steady time is the monotonic clock, which this wait measures by.
      const auto since = deadline->time_since_epoch();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
      until.tv_sec = static_cast<time_t>(seconds.count());
      until.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    }
    syscall(SYS_futex, &word_, FUTEX_WAIT_BITSET_PRIVATE, ticket, deadline ? &until : nullptr,
            nullptr, FUTEX_BITSET_MATCH_ANY);
  }

  void wake() {
    word_.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, &word_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }

 private:
  std::atomic<uint32_t> word_{0};
};

// Worker state lives apart from the scheduler object so that a scheduler
// released by one of its own tasks can let the worker finish unjoined.
struct WorkerState {
  Mutex mutex;
  TaskQueue queue LUMORA_GUARDED_BY(mutex);
  bool stopping LUMORA_GUARDED_BY(mutex) = false;
  // The worker waits for a wake-up; whoever clears this wakes it.
  bool sleeping LUMORA_GUARDED_BY(mutex) = false;
  WakeSignal signal;
  std::weak_ptr<Scheduler> owner;
};

void workerLoop(std::shared_ptr<WorkerState> state) {
  MutexLock lock(state->mutex);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (auto task = state->queue.popDue(now)) {
      auto owner = state->owner;
      lock.unlock();
      {
        Scheduler::CurrentScope scope(std::move(owner));
        callGuarded("A scheduled task", *task);
        task.reset();  // captures die on the worker, outside the lock
      }
      lock.lock();
      continue;
    }
    if (state->stopping) {
      TaskQueue dropped = std::exchange(state->queue, {});
      lock.unlock();  // dropped tasks may post from their destructors
      return;
    }
    const auto due = state->queue.nextDue();
    const auto ticket = state->signal.ticket();
    state->sleeping = true;
    lock.unlock();
    state->signal.sleep(ticket, due);
    lock.lock();
    state->sleeping = false;
  }
}

class SequencedScheduler final : public Scheduler {
 public:
  explicit SequencedScheduler(DestructionPolicy policy)
      : policy_(policy), state_(std::make_shared<WorkerState>()), worker_(workerLoop, state_) {}

  ~SequencedScheduler() override {
    TaskQueue dropped;
    {
      MutexLock lock(state_->mutex);
      state_->stopping = true;
      if (policy_ == DestructionPolicy::Asynchronous) dropped = std::exchange(state_->queue, {});
    }
    state_->signal.wake();
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();
    } else {
      worker_.join();
    }
  }

  void schedule(Task task, std::chrono::nanoseconds delay) override {
    if (!task) return;
    const auto due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::nanoseconds{});
    bool wake = false;
    {
      MutexLock lock(state_->mutex);
      if (state_->stopping) return;
      state_->queue.push(std::move(task), due);
      wake = std::exchange(state_->sleeping, false);
    }
    if (wake) state_->signal.wake();
  }

  void setOwner(std::weak_ptr<Scheduler> owner) {
    MutexLock lock(state_->mutex);
    state_->owner = std::move(owner);
  }

 private:
  DestructionPolicy policy_;
  std::shared_ptr<WorkerState> state_;
  std::thread worker_;
};

}  // namespace

std::shared_ptr<Scheduler> Scheduler::CreateSequenced(DestructionPolicy policy) {
  auto scheduler = std::make_shared<SequencedScheduler>(policy);
  scheduler->setOwner(scheduler);
  return scheduler;
}

}  // namespace lumora::common
