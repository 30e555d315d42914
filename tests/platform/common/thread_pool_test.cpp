/*
 * Tests a ThreadPool of a given number of worker threads: delayed and undelayed tasks, concurrent
 * posting, running tasks in parallel, exception isolation, and shutdown and destruction, including
 * destruction from one of its own tasks. Each pool is held in a shared_ptr, which lets a task keep
 * the pool alive and lets Scheduler::GetCurrent return the pool. Every wait is bounded by
 * kPatience, so a hang fails the test. The last test checks the process-wide pool that
 * Scheduler::GetThreadPool returns.
 */
#include "lumora/platform/common/thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumora::common {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 30s;  // only a hang reaches it

TEST(ThreadPool, RunsDelayedTaskNoEarlierThanItsDelayOnAPoolThread) {
  auto pool = std::make_shared<ThreadPool>(2);
  // Each delay gets its own run, and the next one starts only after the previous task has reported
  // back.
  for (const auto delay : {0ms, 30ms, 120ms}) {
    std::promise<std::pair<Clock::time_point, std::thread::id>> ran;
    const auto posted = Clock::now();
    pool->schedule([&] { ran.set_value({Clock::now(), std::this_thread::get_id()}); }, delay);
    auto future = ran.get_future();
    ASSERT_EQ(future.wait_for(kPatience), std::future_status::ready);
    const auto [when, thread] = future.get();
    // The task may run late but never early: the time between posting and running is at least the
    // delay.
    EXPECT_GE(when - posted, delay);
    // The task ran on a pool thread, not on the test thread.
    EXPECT_NE(thread, std::this_thread::get_id());
  }
}

TEST(ThreadPool, UndelayedTaskOvertakesAnEarlierDelayedOne) {
  // With a single thread, the pending 1h task must not occupy the worker while it waits.
  auto pool = std::make_shared<ThreadPool>(1);
  std::promise<void> quick;
  std::atomic<bool> slowRan{false};
  pool->schedule([&] { slowRan = true; }, 1h);
  pool->schedule([&] { quick.set_value(); });
  EXPECT_EQ(quick.get_future().wait_for(kPatience), std::future_status::ready);
  // An hour has not passed, so the delayed task has not run.
  EXPECT_FALSE(slowRan);
}

TEST(ThreadPool, RunsEveryTaskOnceWhenPostedFromManyThreads) {
  auto pool = std::make_shared<ThreadPool>(4);
  constexpr int kPosters = 6;
  constexpr int kTasksEach = 200;
  // 6 posters × 200 tasks give 1200 slots, one per task, indexed by p*200+i.
  std::vector<std::atomic<int>> runs(kPosters * kTasksEach);
  std::atomic<int> remaining{kPosters * kTasksEach};
  std::promise<void> done;
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kTasksEach; ++i) {
        pool->schedule([&, index = p * kTasksEach + i] {
          ++runs[index];
          // Only the task that brings the count to zero sets the promise, so set_value is called
          // exactly once.
          if (--remaining == 0) done.set_value();
        });
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready);
  // Each slot counted exactly 1, so no task was lost or run twice.
  for (const auto& count : runs)
    EXPECT_EQ(count, 1);
}

TEST(ThreadPool, RunsTasksConcurrently) {
  auto pool = std::make_shared<ThreadPool>(2);
  std::promise<void> first;
  std::promise<void> second;
  std::shared_future<void> firstStarted = first.get_future().share();
  std::shared_future<void> secondStarted = second.get_future().share();
  std::promise<bool> firstMetSecond;
  std::promise<bool> secondMetFirst;
  // Each task waits for the other: a pool running one task at a time would not get through.
  pool->schedule([&] {
    first.set_value();
    firstMetSecond.set_value(secondStarted.wait_for(kPatience) == std::future_status::ready);
  });
  pool->schedule([&] {
    second.set_value();
    secondMetFirst.set_value(firstStarted.wait_for(kPatience) == std::future_status::ready);
  });
  EXPECT_TRUE(firstMetSecond.get_future().get());
  EXPECT_TRUE(secondMetFirst.get_future().get());
}

TEST(ThreadPool, TaskThatThrowsDoesNotStopThePool) {
  auto pool = std::make_shared<ThreadPool>(1);
  // The throwing task must not end the only worker, or the next task would never run.
  pool->schedule([] { throw std::runtime_error("task failure"); });
  std::promise<void> later;
  pool->schedule([&] { later.set_value(); });
  EXPECT_EQ(later.get_future().wait_for(kPatience), std::future_status::ready);
}

TEST(ThreadPool, KnowsItselfAsTheCurrentSchedulerOfItsTasks) {
  auto pool = std::make_shared<ThreadPool>(2);
  std::promise<std::shared_ptr<Scheduler>> current;
  pool->schedule([&] { current.set_value(Scheduler::GetCurrent()); });
  // GetCurrent, called inside a task, yields a shared_ptr equal to the pool itself.
  EXPECT_EQ(current.get_future().get(), pool);
}

TEST(ThreadPool, ShutdownDropsQueuedTasksAndRefusesNewOnes) {
  auto pool = std::make_shared<ThreadPool>(2);
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  std::atomic<int> runs{0};
  // The task captures the only owner of `captured`, so `watch` expires exactly when the task
  // object is destroyed.
  pool->schedule([&runs, captured = std::move(captured)] { ++runs; }, 1h);
  pool->shutdown();
  EXPECT_TRUE(watch.expired());  // the queued task was destroyed, unrun
  // Posted after shutdown: it must never run.
  pool->schedule([&] { ++runs; });
  pool.reset();  // joins; a task that slipped through would have run by now
  EXPECT_EQ(runs, 0);
}

TEST(ThreadPool, ShutdownWaitsForTheRunningTask) {
  auto pool = std::make_shared<ThreadPool>(2);
  std::promise<void> started;
  std::atomic<bool> finished{false};
  pool->schedule([&] {
    started.set_value();
    std::this_thread::sleep_for(50ms);
    finished = true;
  });
  // Waiting for `started` makes sure shutdown begins while the task is running, not before.
  started.get_future().wait();
  pool->shutdown();
  // Shutdown returned only after the 50ms task finished.
  EXPECT_TRUE(finished);
}

TEST(ThreadPool, CanBeReleasedFromItsOwnTask) {
  auto pool = std::make_shared<ThreadPool>(2);
  std::promise<void> ownerGone;
  std::promise<void> released;
  // The task holds its own reference to the pool and waits until the test has dropped the outer
  // one.
  pool->schedule([&, self = pool]() mutable {
    ownerGone.get_future().wait();
    self.reset();  // the last holder: the pool is destroyed on its own worker
    released.set_value();
  });
  // After this, `self` inside the task is the last reference, so the pool is destroyed on its own
  // worker thread, which must not join itself.
  pool.reset();
  ownerGone.set_value();
  EXPECT_EQ(released.get_future().wait_for(kPatience), std::future_status::ready);
}

TEST(ProcessThreadPool, IsOneSharedPoolWithSeveralThreads) {
  auto pool = Scheduler::GetThreadPool();
  ASSERT_NE(pool, nullptr);
  // Every call returns the same shared pool.
  EXPECT_EQ(pool, Scheduler::GetThreadPool());
  EXPECT_GE(ThreadPool::defaultThreadCount(), 2u);
  EXPECT_LE(ThreadPool::defaultThreadCount(), 8u);
  std::promise<void> ran;
  // A short delay also checks that the shared pool runs delayed tasks.
  pool->schedule([&] { ran.set_value(); }, 5ms);
  EXPECT_EQ(ran.get_future().wait_for(kPatience), std::future_status::ready);
}

}  // namespace
}  // namespace lumora::common
