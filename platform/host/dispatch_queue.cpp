#include "lumora/platform/host/dispatch_queue.hpp"

#include <atomic>
#include <deque>
#include <exception>
#include <thread>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {
namespace {

std::atomic<uint64_t> nextQueueId{1};
thread_local uint64_t currentQueueId = 0;

// A queue served by one worker thread. The worker keeps the shared state, so
// the queue object may go while tasks are still queued: they run, then the
// worker ends. Destroyed from its own worker, the queue detaches the thread.
class ThreadQueue final : public DispatchQueue {
 public:
  explicit ThreadQueue(std::string label) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    worker_ = std::thread([state = state_, queueId = id()] { serve(*state, queueId); });
  }

  ~ThreadQueue() override {
    {
      common::MutexLock lock(state_->mutex);
      state_->closing = true;
    }
    state_->wake.notify_one();
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();
    } else {
      worker_.join();
    }
  }

  void async(Task task) override {
    // The task may drop the last reference to this queue as soon as it is
    // queued; the state copy keeps the signal below valid.
    const auto state = state_;
    {
      common::MutexLock lock(state->mutex);
      state->tasks.push_back(std::move(task));
    }
    state->wake.notify_one();
  }

  const std::string& label() const override { return state_->label; }

 private:
  struct State {
    common::Mutex mutex;
    common::CondVar wake;
    std::deque<Task> tasks LUMORA_GUARDED_BY(mutex);
    bool closing LUMORA_GUARDED_BY(mutex) = false;
    std::string label;
  };

  static void serve(State& state, uint64_t queueId) {
    for (;;) {
      Task task;
      {
        common::MutexLock lock(state.mutex);
        state.wake.wait(lock, [&]() LUMORA_REQUIRES(state.mutex) {
          return state.closing || !state.tasks.empty();
        });
        if (state.tasks.empty()) return;
        task = std::move(state.tasks.front());
        state.tasks.pop_front();
      }
      runTask(queueId, state.label, task);
    }
  }

  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace

DispatchQueue::DispatchQueue() : id_(nextQueueId.fetch_add(1)) {}

bool DispatchQueue::isCurrent() const {
  return currentQueueId == id_;
}

void DispatchQueue::runTask(uint64_t queueId, const std::string& label, Task& task) {
  const uint64_t previous = currentQueueId;
  currentQueueId = queueId;
  try {
    task();
  } catch (const std::exception& error) {
    common::Log::error("Task on queue " + label + " failed: " + error.what());
  } catch (...) {
    common::Log::error("Task on queue " + label + " failed");
  }
  currentQueueId = previous;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label) {
  return std::make_shared<ThreadQueue>(std::move(label));
}

}  // namespace lumora::host
