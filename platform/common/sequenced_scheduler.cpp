#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/common/guarded_call.hpp"
#include "platform/common/scheduler.hpp"
#include "platform/common/task_queue.hpp"

namespace lumora::common {
namespace {

// Worker state lives apart from the scheduler object so that a scheduler
// released by one of its own tasks can let the worker finish unjoined.
struct WorkerState {
  std::mutex mutex;
  std::condition_variable wake;
  TaskQueue queue;
  bool stopping = false;
  std::weak_ptr<Scheduler> owner;
};

void workerLoop(std::shared_ptr<WorkerState> state) {
  std::unique_lock lock(state->mutex);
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
    if (auto due = state->queue.nextDue()) {
      state->wake.wait_until(lock, *due);
    } else {
      state->wake.wait(lock);
    }
  }
}

class SequencedScheduler final : public Scheduler {
 public:
  explicit SequencedScheduler(DestructionPolicy policy)
      : policy_(policy), state_(std::make_shared<WorkerState>()), worker_(workerLoop, state_) {}

  ~SequencedScheduler() override {
    TaskQueue dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->stopping = true;
      if (policy_ == DestructionPolicy::Asynchronous) dropped = std::exchange(state_->queue, {});
    }
    state_->wake.notify_one();
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();
    } else {
      worker_.join();
    }
  }

  void schedule(Task task, std::chrono::nanoseconds delay) override {
    if (!task) return;
    const auto due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::nanoseconds{});
    {
      std::lock_guard lock(state_->mutex);
      if (state_->stopping) return;
      state_->queue.push(std::move(task), due);
    }
    state_->wake.notify_one();
  }

  void setOwner(std::weak_ptr<Scheduler> owner) {
    std::lock_guard lock(state_->mutex);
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
