/*
 * Tests two schedulers: the sequenced scheduler, which runs posted tasks one at a time on a worker
 * thread of its own, and the manual scheduler, whose clock moves only when the test advances it.
 * Tasks fill vectors that the test thread reads only after a promise set by the last task is
 * ready, so no read overlaps a write. The destruction cases rely on Policy::Synchronous: when the
 * scheduler goes out of scope, the due tasks have finished before the counters are checked. Waits
 * that could hang are bounded by seconds, so a lost wake-up or a deadlock fails the test instead
 * of stalling it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumora/platform/common/manual_scheduler.hpp"
#include "lumora/platform/common/scheduler.hpp"

namespace lumora::common {
namespace {

using namespace std::chrono_literals;
using Policy = Scheduler::DestructionPolicy;

TEST(SequencedScheduler, RunsEqualDelaysInPostingOrderOnOneThread) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::mutex mutex;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::promise<void> done;
  for (int i = 0; i < 100; ++i) {
    // Each of the 100 tasks has no delay, so their order in `order` must match the posting order
    // 0..99.
    scheduler->schedule([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
      // Only the last task releases the test thread, so `order` is complete once the future is
      // ready.
      if (i == 99) done.set_value();
    });
  }
  done.get_future().wait();
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(order[i], i);
  EXPECT_EQ(threads.size(), 1u);
  // The set must hold one id, and it must not be the test thread's id: all tasks run on the worker
  // thread.
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(SequencedScheduler, DelayedTaskRunsAfterLaterUndelayedOne) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::vector<int> order;
  std::promise<void> done;
  scheduler->schedule(
      [&] {
        order.push_back(2);
        done.set_value();
      },
      20ms);
  // It is posted second but has no delay, so it runs before the 20ms task and `order` reads {1,
  // 2}.
  scheduler->schedule([&] { order.push_back(1); });
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SequencedScheduler, NeverRunsTaskInsideTheCallThatPostsIt) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::promise<bool> ranInside;
  std::atomic<bool> outerRunning{false};
  scheduler->schedule([&] {
    outerRunning = true;
    // The inner task can only run after the outer task returns, when `outerRunning` is false
    // again. If the inner task ran inline inside schedule(), it would report true.
    Scheduler::GetCurrent()->schedule([&] { ranInside.set_value(outerRunning); });
    outerRunning = false;
  });
  EXPECT_FALSE(ranInside.get_future().get());
}

TEST(SequencedScheduler, GetCurrentNamesTheRunningScheduler) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::promise<Scheduler*> seen;
  scheduler->schedule([&] { seen.set_value(Scheduler::GetCurrent().get()); });
  EXPECT_EQ(seen.get_future().get(), scheduler.get());
  // Outside any task, the test thread has no current scheduler.
  EXPECT_EQ(Scheduler::GetCurrent(), nullptr);
}

TEST(SequencedScheduler, SynchronousDestructionRunsDueTasksAndDropsDelayedOnes) {
  std::atomic<int> due{0};
  std::atomic<int> delayed{0};
  {
    auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
    // The 10ms sleep keeps the ten counting tasks queued when destruction starts. This shows that
    // destruction still runs due tasks that have not started yet.
    scheduler->schedule([&] { std::this_thread::sleep_for(10ms); });
    for (int i = 0; i < 10; ++i)
      scheduler->schedule([&] { ++due; });
    // Due an hour from now, this task is dropped by destruction, never run early, so `delayed`
    // stays 0.
    scheduler->schedule([&] { ++delayed; }, 1h);
  }
  EXPECT_EQ(due, 10);
  EXPECT_EQ(delayed, 0);
}

TEST(SequencedScheduler, HandleOutlivingSchedulerPostsNothing) {
  SchedulerHandle handle;
  {
    auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
    handle = SchedulerHandle(scheduler);
    EXPECT_TRUE(handle.schedule([] {}));
  }
  bool ran = false;
  // The scheduler is gone, so schedule() returns false and the task is not run.
  EXPECT_FALSE(handle.schedule([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(SequencedScheduler, ReleasedByItsOwnTaskFinishesWithoutDeadlock) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::promise<void> gate;
  std::promise<void> released;
  // Blocks the worker until the gate opens, so the next task is still queued when the test drops
  // its own reference.
  scheduler->schedule([opened = gate.get_future().share()] { opened.wait(); });
  scheduler->schedule([held = scheduler, &released]() mutable {
    held.reset();  // the last reference: destroys the scheduler on its own worker
    released.set_value();
  });
  // From here on, the lambda's `held` is the only owner. Opening the gate lets that task destroy
  // the scheduler from its own worker, which must not wait on itself.
  scheduler.reset();
  gate.set_value();
  EXPECT_EQ(released.get_future().wait_for(5s), std::future_status::ready);
}

TEST(SequencedScheduler, ExceptionInTaskDoesNotStopTheWorker) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::promise<void> after;
  scheduler->schedule([] { throw std::runtime_error("boom"); });
  scheduler->schedule([&] { after.set_value(); });
  EXPECT_EQ(after.get_future().wait_for(5s), std::future_status::ready);
}

// Every task is posted while the worker sleeps or is about to: a lost
// wake-up leaves a task waiting for good and fails the bounded wait.
TEST(SequencedScheduler, WakesForEveryTaskPostedWhileIdle) {
  auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
  std::atomic<bool> lost{false};
  auto postAndAwait = [&](std::chrono::nanoseconds delay) {
    for (int round = 0; round < 500 && !lost; ++round) {
      auto ran = std::make_shared<std::promise<void>>();
      // The `ran` promise is shared with the task through a shared_ptr, so it outlives this loop
      // iteration even if the task runs late.
      scheduler->schedule([ran] { ran->set_value(); }, delay);
      if (ran->get_future().wait_for(5s) != std::future_status::ready) lost = true;
    }
  };
  std::vector<std::thread> posters;
  posters.emplace_back(postAndAwait, 0ns);
  posters.emplace_back(postAndAwait, 0ns);
  posters.emplace_back(postAndAwait, 50us);  // the worker also sleeps until a due time
  for (auto& poster : posters)
    poster.join();
  EXPECT_FALSE(lost);
}

TEST(SequencedScheduler, ManyPostersManySchedulers) {
  std::atomic<int> ran{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < 8; ++t) {
    posters.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        // Each scheduler is destroyed at the end of its round with the synchronous policy, so its
        // ten tasks have run by then. That is why the final count is exact without any other wait.
        auto scheduler = Scheduler::CreateSequenced(Policy::Synchronous);
        for (int i = 0; i < 10; ++i)
          scheduler->schedule([&] { ++ran; });
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  EXPECT_EQ(ran, 8 * 20 * 10);
}

TEST(ManualScheduler, AdvanceRunsTasksInDueOrderWithTheClockAtTheirDueTime) {
  auto scheduler = ManualScheduler::Create();
  const auto start = scheduler->now();
  std::vector<std::pair<int, std::chrono::nanoseconds>> runs;
  auto record = [&](int id) { runs.emplace_back(id, scheduler->now() - start); };
  scheduler->schedule([&] { record(3); }, 30ms);
  scheduler->schedule(
      [&] {
        record(1);
        scheduler->schedule([&] { record(2); }, 10ms);
      },
      10ms);
  scheduler->schedule([&] { record(0); });

  // Only the undelayed task is due at the start time, so runUntilIdle runs one task: id 0.
  EXPECT_EQ(scheduler->runUntilIdle(), 1u);
  // Moving to 25ms runs task 1 at 10ms. That task posts task 2 for 10+10=20ms, which is also no
  // later than 25ms, so two tasks run. Each task sees the clock at its own due time.
  EXPECT_EQ(scheduler->advance(25ms), 2u);
  EXPECT_EQ(scheduler->now() - start, 25ms);
  // Five more milliseconds reach 30ms, where task 3 is due.
  EXPECT_EQ(scheduler->advance(5ms), 1u);
  using ns = std::chrono::nanoseconds;
  EXPECT_EQ(runs, (std::vector<std::pair<int, ns>>{{0, 0ms}, {1, 10ms}, {2, 20ms}, {3, 30ms}}));
  EXPECT_EQ(scheduler->pendingCount(), 0u);
}

}  // namespace
}  // namespace lumora::common
