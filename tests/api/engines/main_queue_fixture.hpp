// A pumped queue standing in for the application's main queue while a test
// runs, and ways to run its tasks on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "lumora/platform/host/main_queue.hpp"
#include "lumora/platform/host/pumped_queue.hpp"

namespace LumoraSearch::test {

class MainQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { previousQueue_ = lumora::host::MainQueue::replace(mainQueue_); }
  void TearDown() override { lumora::host::MainQueue::replace(previousQueue_); }

  // Pumps the main queue until `done` or ten seconds pass.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      pumpOnce();
    }
    return true;
  }
  void pumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
      pumpOnce();
  }

  // Runs `calls(t)` on `threads` threads at once while this thread pumps
  // the main queue.
  void onOtherThreads(int threads, const std::function<void(int)>& calls) {
    std::atomic<int> finished = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        while (!go)
          std::this_thread::yield();
        calls(t);
        ++finished;
      });
    }
    go = true;
    EXPECT_TRUE(pumpUntil([&] { return finished == threads; }));
    for (auto& thread : running)
      thread.join();
  }

  std::shared_ptr<lumora::host::PumpedQueue> mainQueue_ =
      std::make_shared<lumora::host::PumpedQueue>("main");

 private:
  void pumpOnce() {
    if (mainQueue_->drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::shared_ptr<lumora::host::DispatchQueue> previousQueue_;
};

}  // namespace LumoraSearch::test
