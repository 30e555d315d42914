#include "lumora/platform/common/thread_pool.hpp"

#include <algorithm>
#include <utility>

#include "lumora/platform/common/guarded_call.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/task_queue.hpp"

namespace lumora::common {

// Shared with the workers, so that a worker left running by a shutdown from
// inside a task never touches the pool object.
struct ThreadPool::State {
  Mutex mutex;
  CondVar wake;
  TaskQueue queue LUMORA_GUARDED_BY(mutex);
  bool stopping LUMORA_GUARDED_BY(mutex) = false;
  std::weak_ptr<Scheduler> owner;
};

namespace {

template <typename State>
void workerLoop(const std::shared_ptr<State>& state) {
  MutexLock lock(state->mutex);
  while (!state->stopping) {
    if (auto task = state->queue.popDue(std::chrono::steady_clock::now())) {
      auto owner = state->owner;
      lock.unlock();
      {
        Scheduler::CurrentScope scope(std::move(owner));
        callGuarded("Pool task", *task);
        task.reset();  // captures die outside the lock
      }
      lock.lock();
    } else if (auto due = state->queue.nextDue()) {
      state->wake.wait_until(lock, *due);
    } else {
      state->wake.wait(lock);
    }
  }
}

}  // namespace

ThreadPool::ThreadPool(size_t threadCount) : state_(std::make_shared<State>()) {
  workers_.reserve(threadCount);
  for (size_t i = 0; i < threadCount; ++i) {
    workers_.emplace_back([state = state_] { workerLoop(state); });
  }
}

ThreadPool::~ThreadPool() {
  shutdown();
}

void ThreadPool::schedule(Task task, std::chrono::nanoseconds delay) {
  if (!task) return;
  const auto due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::nanoseconds{});
  {
    MutexLock lock(state_->mutex);
    if (state_->stopping) return;
    if (state_->owner.expired()) state_->owner = weak_from_this();
    state_->queue.push(std::move(task), due);
  }
  state_->wake.notify_one();
}

void ThreadPool::shutdown() {
  TaskQueue dropped;
  {
    MutexLock lock(state_->mutex);
    if (state_->stopping) return;
    state_->stopping = true;
    dropped = std::exchange(state_->queue, {});
  }
  state_->wake.notify_all();
  dropped.clear();  // dropped tasks may post from their destructors; they are refused
  for (auto& worker : workers_) {
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else {
      worker.join();
    }
  }
  workers_.clear();
}

size_t ThreadPool::defaultThreadCount() {
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 8);
}

namespace {

// Shuts the process-wide pool down at exit, joining its threads; holders of a
// copy keep a stopped pool that drops what is posted to it.
struct ShutdownAtExit {
  ThreadPool* pool;
  ~ShutdownAtExit() { pool->shutdown(); }
};

}  // namespace

std::shared_ptr<Scheduler> Scheduler::GetThreadPool() {
  // Never destroyed: a thread still starting an engine while another calls
  // exit() may ask for it after the exit's destructors ran.
  static const auto* const pool = new std::shared_ptr<ThreadPool>(
      std::make_shared<ThreadPool>(ThreadPool::defaultThreadCount()));
  static const ShutdownAtExit shutdown{pool->get()};
  return *pool;
}

}  // namespace lumora::common
