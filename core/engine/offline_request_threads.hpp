// The few threads that offline requests run on, shared by every live engine.
// Requests queued when the last engine goes still run and answer.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumora/platform/common/mutex.hpp"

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
    common::Mutex mutex;
    common::CondVar wake;
    std::deque<std::function<void()>> queue LUMORA_GUARDED_BY(mutex);
    size_t idle LUMORA_GUARDED_BY(mutex) = 0;
    bool stopping LUMORA_GUARDED_BY(mutex) = false;
  };
  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  common::Mutex threadsMutex_;
  std::vector<std::thread> threads_ LUMORA_GUARDED_BY(threadsMutex_);
};

}  // namespace lumora::search
