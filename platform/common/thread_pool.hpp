// A fixed set of worker threads that run tasks after their delay, in any
// order and concurrently; the process-wide pool is one of these.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "lumora/platform/common/scheduler.hpp"

namespace lumora::common {

class ThreadPool final : public Scheduler {
 public:
  explicit ThreadPool(size_t threadCount);
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Tasks posted after shutdown are dropped.
  void schedule(Task task, std::chrono::nanoseconds delay = {}) override;

  // Stops taking tasks, drops the queued ones and waits for the running ones.
  // Called from one of the pool's own tasks, that worker finishes unjoined.
  void shutdown();

  // Two to eight threads, as the hardware allows.
  static size_t defaultThreadCount();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::vector<std::thread> workers_;
};

}  // namespace lumora::common
