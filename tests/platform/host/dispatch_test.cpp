// Queues, groups and once-only values: order, "never inside the post call",
// one task at a time, notify-once, and the main queue's modes.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/host/dispatch_group.hpp"
#include "lumora/platform/host/main_queue.hpp"
#include "lumora/platform/host/once_value.hpp"
#include "lumora/platform/host/pumped_queue.hpp"

namespace lumora::host {
namespace {

using namespace std::chrono_literals;

// Waits for `queue` to run everything posted before this call.
void waitForQueue(DispatchQueue& queue) {
  // Posts a marker task and waits for it. On a queue that runs tasks in posting order, the promise
  // is set only after every earlier task has finished. The 30 s bound turns a stuck queue into a
  // failed assertion instead of a hung test.
  std::promise<void> done;
  queue.async([&done] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
}

TEST(PumpedQueueTest, RunsTasksInOrderAndNeverInsideThePost) {
  PumpedQueue queue("test");
  std::vector<int> ran;
  bool secondRanEarly = false;
  queue.async([&] {
    ran.push_back(1);
    queue.async([&] { ran.push_back(4); });
    // Recorded inside the first task. If async ran a task inside the post call, task 4 would
    // already have pushed, and ran would hold two entries here.
    secondRanEarly = ran.size() > 1;
  });
  queue.async([&] { ran.push_back(2); });
  queue.async([&] { ran.push_back(3); });
  // Posting alone runs nothing; tasks run only when the queue is pumped.
  EXPECT_TRUE(ran.empty());
  // Three, not four: the nested post happens only once task 1 runs.
  EXPECT_EQ(queue.pendingCount(), 3u);
  // drain also runs what is posted during the drain, so the count is 1, 2, 3 and then 4, which
  // makes four.
  EXPECT_EQ(queue.drain(), 4u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(secondRanEarly);
}

TEST(PumpedQueueTest, DrainFromItsOwnTaskRunsNothing) {
  PumpedQueue queue("test");
  size_t nestedRan = 99;
  bool later = false;
  // A drain called from one of this queue's own tasks returns 0 and runs nothing, so no task ever
  // runs nested inside another.
  queue.async([&] { nestedRan = queue.drain(); });
  queue.async([&] { later = true; });
  // runNext runs only the first task; the second stays pending.
  queue.runNext();
  EXPECT_EQ(nestedRan, 0u);
  EXPECT_FALSE(later);
  EXPECT_EQ(queue.drain(), 1u);
}

TEST(PumpedQueueTest, WaitingForATaskWakesOnAPostFromAnotherThreadAndEndsAtTheDeadline) {
  PumpedQueue queue("test");
  const auto start = std::chrono::steady_clock::now();
  // No task ever comes, so the wait returns false, and only once the deadline has passed (checked
  // on the next line).
  EXPECT_FALSE(queue.waitForTask(start + 20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

  bool ran = false;
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    queue.async([&] { ran = true; });
  });
  // Far off: only the post can end the wait in time.
  EXPECT_TRUE(queue.waitForTask(std::chrono::steady_clock::now() + 60s));
  poster.join();
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_TRUE(ran);

  // A task already queued ends the wait at once.
  queue.async([] {});
  // The deadline is already past, yet a pending task still makes the wait return true.
  EXPECT_TRUE(queue.waitForTask(std::chrono::steady_clock::now() - 1s));
}

TEST(PumpedQueueTest, DrainStopsAtItsLimit) {
  PumpedQueue queue("test");
  // Each run posts itself again, so the queue never empties. drain(10) must stop after ten runs,
  // leaving the eleventh post pending.
  std::function<void()> again = [&] { queue.async(again); };
  queue.async(again);
  EXPECT_EQ(queue.drain(10), 10u);
  EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST(PumpedQueueTest, KnowsWhichQueueIsCurrent) {
  PumpedQueue outer("outer");
  PumpedQueue inner("inner");
  std::vector<bool> seen;
  outer.async([&] {
    seen.push_back(outer.isCurrent());
    inner.async([&] { seen.insert(seen.end(), {inner.isCurrent(), outer.isCurrent()}); });
    inner.drain();
    seen.push_back(outer.isCurrent());
  });
  outer.drain();
  // Inside inner's task, inner is current and outer is not, even though outer's task is still on
  // the stack. After inner's drain returns, outer is current again.
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false, true}));
  // Outside any task, no queue is current.
  EXPECT_FALSE(outer.isCurrent());
}

TEST(PumpedQueueTest, AnEscapingExceptionIsLoggedAndTheQueueGoesOn) {
  std::vector<std::string> lines;
  common::Log::setSink([&](common::LoggingLevel, const std::string&, const std::string& line) {
    lines.push_back(line);
  });
  PumpedQueue queue("thrower");
  bool after = false;
  queue.async([] { throw std::runtime_error("boom"); });
  queue.async([&] { after = true; });
  queue.drain();
  // The sink is reset before the checks, while the captured vector still exists.
  common::Log::setSink({});
  EXPECT_TRUE(after);
  ASSERT_EQ(lines.size(), 1u);
  // The line names the queue's label and the exception's what() text.
  EXPECT_EQ(lines[0], "Task on queue thrower failed: boom");
}

TEST(SerialQueueTest, TasksFromManyThreadsRunOneAtATimeInPostingOrder) {
  auto queue = DispatchQueue::makeSerial("com.lumora.test.serial");
  constexpr int kThreads = 4;
  constexpr int kTasks = 300;
  std::atomic<int> inFlight{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        queue->async([&, t, i] {
          // fetch_add returns the previous count. A nonzero value means another task of this queue
          // was running at the same time.
          if (inFlight.fetch_add(1) != 0) overlapped = true;
          seen[t].push_back(i);
          inFlight.fetch_sub(1);
        });
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  // All posters are joined, so every task was posted before the marker.
  waitForQueue(*queue);
  EXPECT_FALSE(overlapped);
  for (const auto& sequence : seen) {
    ASSERT_EQ(sequence.size(), static_cast<size_t>(kTasks));
    // Each thread's tasks must run in the order that thread posted them. The interleaving across
    // threads is not checked.
    EXPECT_TRUE(std::is_sorted(sequence.begin(), sequence.end()));
  }
}

TEST(SerialQueueTest, ATaskPostedFromATaskStartsAfterItEnds) {
  auto queue = DispatchQueue::makeSerial("com.lumora.test.serial");
  std::atomic<bool> firstDone{false};
  // Starts true, so the test fails if the inner task never runs.
  bool startedTooEarly = true;
  bool isCurrentInside = false;
  std::promise<void> innerDone;
  queue->async([&] {
    queue->async([&] {
      startedTooEarly = !firstDone;
      isCurrentInside = queue->isCurrent();
      innerDone.set_value();
    });
    // The sleep widens the window in which an early start of the inner task would still see
    // firstDone as false.
    std::this_thread::sleep_for(20ms);
    firstDone = true;
  });
  ASSERT_EQ(innerDone.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(startedTooEarly);
  EXPECT_TRUE(isCurrentInside);
  // The test thread is not the queue's thread.
  EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueueTest, QueuedTasksRunAfterTheLastReferenceGoes) {
  std::atomic<int> ran{0};
  auto queue = DispatchQueue::makeSerial("com.lumora.test.serial");
  for (int i = 0; i < 50; ++i)
    queue->async([&ran] { ran.fetch_add(1); });
  // The count is checked right after reset, so dropping the only reference must run all 50 queued
  // tasks before reset returns.
  queue.reset();
  EXPECT_EQ(ran.load(), 50);

  // The last reference dropped by the queue's own task: no self-join.
  std::promise<void> done;
  auto selfHeld = DispatchQueue::makeSerial("com.lumora.test.self");
  // The raw pointer is taken first because selfHeld is empty once it is moved into the capture.
  auto* raw = selfHeld.get();
  raw->async([keep = std::move(selfHeld), &done]() mutable {
    keep.reset();
    done.set_value();
  });
  // A hang in the queue's teardown shows up as a timeout here.
  EXPECT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
}

TEST(MainQueueTest, DefaultsToALibraryThreadAndCanBeReplaced) {
  auto main = MainQueue::get();
  EXPECT_EQ(main->label(), MainQueue::kLabel);
  // Once get has made the main queue on its own thread, asking for host drain mode yields nullptr.
  EXPECT_EQ(MainQueue::useHostDrain(), nullptr);
  std::thread::id ranOn;
  bool current = false;
  std::promise<void> done;
  main->async([&] {
    ranOn = std::this_thread::get_id();
    current = MainQueue::get()->isCurrent();
    done.set_value();
  });
  done.get_future().wait();
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(current);

  auto manual = std::make_shared<PumpedQueue>("manual main");
  // replace returns the queue it displaced. The second call therefore both restores the library
  // queue and shows that manual had been installed.
  auto previous = MainQueue::replace(manual);
  EXPECT_EQ(MainQueue::get(), manual);
  EXPECT_EQ(MainQueue::replace(previous), manual);
}

TEST(MainQueueTest, HostDrainModeRunsTasksOnTheDrainingThread) {
  // The threadsafe style runs the death-test child as a fresh run of the test binary, so the child
  // has not made a main queue yet. Exit codes 2 and 3 tell its two failure points apart.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: drain mode must be chosen before the main queue runs.
  EXPECT_EXIT(
      {
        auto pumped = MainQueue::useHostDrain();
        if (!pumped || MainQueue::get() != pumped) std::_Exit(2);
        const auto drainer = std::this_thread::get_id();
        bool onDrainer = false;
        MainQueue::get()->async([&] { onDrainer = std::this_thread::get_id() == drainer; });
        if (pumped->pendingCount() != 1 || pumped->drain() != 1 || !onDrainer) std::_Exit(3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DispatchGroupTest, NotifiesOnceWhenEveryEnteredItemLeft) {
  auto target = std::make_shared<PumpedQueue>("target");
  DispatchGroup group;
  int notified = 0;
  for (int i = 0; i < 3; ++i)
    group.enter();
  // Three items are still entered, so nothing fires yet.
  group.notify(target, [&] { ++notified; });
  std::vector<std::thread> leavers;
  for (int i = 0; i < 3; ++i)
    leavers.emplace_back([&] { group.leave(); });
  for (auto& leaver : leavers)
    leaver.join();
  // Every leave has happened, but the notification is only posted to target, which runs nothing
  // until it is drained.
  EXPECT_EQ(notified, 0);
  target->drain();
  EXPECT_EQ(notified, 1);

  group.enter();
  group.leave();
  target->drain();
  // The notification was used up: a later emptying of the group does not fire it again.
  EXPECT_EQ(notified, 1);
}

TEST(DispatchGroupTest, EachNotificationFiresAtTheNextEmptyingOnly) {
  auto target = std::make_shared<PumpedQueue>("target");
  DispatchGroup group;
  std::vector<char> fired;
  group.notify(target, [&] { fired.push_back('a'); });  // empty now: posted at once
  // Posted but not run: target runs nothing until it is drained.
  EXPECT_TRUE(fired.empty());
  group.enter();
  group.notify(target, [&] { fired.push_back('b'); });
  // 'b' waits for the group to empty, so only 'a' is delivered.
  target->drain();
  EXPECT_EQ(fired, (std::vector<char>{'a'}));
  group.leave();
  group.enter();
  group.notify(target, [&] { fired.push_back('c'); });
  group.leave();
  // 'b' was posted at the leave before this; 'c', registered after the new enter, fires only at
  // this later leave.
  target->drain();
  EXPECT_EQ(fired, (std::vector<char>{'a', 'b', 'c'}));
}

TEST(DispatchGroupTest, AnUnmatchedLeaveIsIgnored) {
  std::vector<std::string> lines;
  common::Log::setSink([&](common::LoggingLevel, const std::string&, const std::string& line) {
    lines.push_back(line);
  });
  auto target = std::make_shared<PumpedQueue>("target");
  DispatchGroup group;
  // A leave at count zero is logged once, and the count stays at zero.
  group.leave();
  common::Log::setSink({});
  EXPECT_EQ(lines.size(), 1u);
  bool fired = false;
  group.enter();
  group.notify(target, [&] { fired = true; });
  target->drain();
  EXPECT_FALSE(fired);  // the count did not go below zero
  group.leave();
  target->drain();
  EXPECT_TRUE(fired);
}

TEST(DispatchGroupTest, RacingEntersLeavesAndNotificationsFireEachNotificationOnce) {
  auto target = DispatchQueue::makeSerial("com.lumora.test.group");
  DispatchGroup group;
  constexpr int kThreads = 6;
  constexpr int kRounds = 300;
  std::atomic<int> fired{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        group.enter();
        // Each notify registers while this thread's own enter is still counted, so it fires at
        // some later emptying. The total must be exactly one per notify, with none lost and none
        // doubled.
        group.notify(target, [&] { fired.fetch_add(1); });
        group.leave();
      }
    });
  }
  for (auto& worker : workers)
    worker.join();
  // target is serial, and every notification was posted before the workers were joined, so all of
  // them have run once the marker runs.
  waitForQueue(*target);
  EXPECT_EQ(fired.load(), kThreads * kRounds);
}

TEST(OnceValueTest, ThreadsAskingFirstTogetherGetOneValue) {
  OnceValue<std::string> value;
  std::atomic<int> made{0};
  std::vector<std::thread> readers;
  std::vector<const std::string*> seen(8);
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      // Only one caller's maker runs. The other callers wait, and all of them get a reference to
      // the same stored string.
      seen[t] = &value.get([&] {
        made.fetch_add(1);
        return std::string("agent");
      });
    });
  }
  for (auto& reader : readers)
    reader.join();
  EXPECT_EQ(made.load(), 1);
  for (const auto* s : seen)
    EXPECT_EQ(s, seen[0]);
  // Once a value exists, a later maker is ignored.
  EXPECT_EQ(value.get([] { return std::string("other"); }), "agent");
}

}  // namespace
}  // namespace lumora::host
