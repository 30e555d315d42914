// The few threads that offline requests run on, shared by every live engine.
// Requests queued when the last engine goes still run and answer.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora::search {

class OfflineRequestThreads {
 public:
  static constexpr size_t kMaxThreads = 4;

  // The process-wide instance; made on first demand, gone with its last holder.
  static std::shared_ptr<OfflineRequestThreads> shared();

  ~OfflineRequestThreads();

  // False when no thread could run the request.
  bool post(std::function<void()> request);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    size_t idle = 0;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace lumora::search
