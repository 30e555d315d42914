/*
 * Tests AsyncObject, which builds, calls and destroys a Counter through a ManualScheduler. The
 * Counter holds a proxy to itself, so addLater can post a delayed add back to the same object.
 */
#include <gtest/gtest.h>

#include <future>

#include "lumora/platform/common/async_object.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"

namespace lumora::common {
namespace {

using namespace std::chrono_literals;

struct Counter {
  Counter(AsyncProxy<Counter> self, int start, int* destroyed)
      : self(std::move(self)), value(start), destroyed(destroyed) {}
  ~Counter() { ++*destroyed; }
  void add(int by) { value += by; }
  // The delayed add only runs once the scheduler's clock reaches 10 ms.
  void addLater(int by) { self.invokeDelayed(10ms, &Counter::add, by); }
  void read(std::promise<int>* out) { out->set_value(value); }

  AsyncProxy<Counter> self;
  int value;
  int* destroyed;
};

TEST(AsyncObject, BuildsCallsAndDestroysOnItsScheduler) {
  auto scheduler = ManualScheduler::Create();
  int destroyed = 0;
  std::promise<int> result;
  {
    AsyncObject<Counter> counter(SchedulerHandle(scheduler), 5, &destroyed);
    EXPECT_TRUE(counter.invoke(&Counter::add, 2));
    counter.invoke(&Counter::addLater, 3);
    // The value becomes 5 + 2 + 3 = 10 once the delayed add runs, before read is posted.
    scheduler->advance(10ms);
    counter.invoke(&Counter::read, &result);
    scheduler->runUntilIdle();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(result.get_future().get(), 10);
  // Leaving the scope only posts the destruction; nothing is destroyed until the scheduler runs
  // again.
  EXPECT_EQ(destroyed, 0);  // destruction is posted, not done in place
  scheduler->runUntilIdle();
  EXPECT_EQ(destroyed, 1);
}

TEST(AsyncObject, CallsAfterDestructionAreDropped) {
  auto scheduler = ManualScheduler::Create();
  int destroyed = 0;
  AsyncProxy<Counter> proxy;
  {
    AsyncObject<Counter> counter(SchedulerHandle(scheduler), 0, &destroyed);
    proxy = counter.proxy();
  }
  std::promise<int> never;
  // The proxy outlived the object, so this call is dropped and the promise is never set.
  proxy.invoke(&Counter::read, &never);
  scheduler->runUntilIdle();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(never.get_future().wait_for(0s), std::future_status::timeout);
}

TEST(AsyncObject, SchedulerGoneDestroysInPlaceAndRefusesCalls) {
  int destroyed = 0;
  auto scheduler = ManualScheduler::Create();
  auto counter = std::make_unique<AsyncObject<Counter>>(SchedulerHandle(scheduler), 0, &destroyed);
  // Runs the pending tasks before the scheduler is dropped.
  scheduler->runUntilIdle();
  scheduler.reset();
  // With the scheduler gone, invoke returns false, and resetting the AsyncObject destroys the
  // Counter at once.
  EXPECT_FALSE(counter->invoke(&Counter::add, 1));
  counter.reset();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace lumora::common
