// The notification center's observers and the coalescing queue that posts
// through it on the main queue.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lumora/platform/host/main_queue.hpp"
#include "lumora/platform/host/notification_queue.hpp"
#include "lumora/platform/host/pumped_queue.hpp"

namespace lumora::host {
namespace {

using Style = NotificationQueue::PostingStyle;

// Observers run in registration order. Removing `second` from inside the first observer stops it
// being called in that same post, while an observer added during a post waits for the next one.
// The "other" observer never hears "changed".
TEST(NotificationCenterTest, ObserversOfTheNameHearPostsInRegistrationOrder) {
  NotificationCenter center;
  std::vector<std::string> heard;
  NotificationCenter::Token second = 0;
  center.addObserver("changed", [&](const Notification&) {
    heard.push_back("first");
    center.removeObserver(second);
    center.addObserver("changed", [&](const Notification&) { heard.push_back("late"); });
  });
  second = center.addObserver("changed", [&](const Notification&) { heard.push_back("second"); });
  center.addObserver("other", [&](const Notification&) { heard.push_back("other"); });
  center.post({"changed"});
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
  heard.clear();
  // The first observer runs again, removes the same token a second time and adds one more "late"
  // observer, yet only the one added during the first post is heard.
  center.post({"changed"});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
}

// Each test gets a new center and a pumped queue named "main" under the notification queue, so
// nothing queued is posted until the test calls `drain()`.
struct QueueFixture : ::testing::Test {
  std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
  std::shared_ptr<PumpedQueue> main = std::make_shared<PumpedQueue>("main");
  std::shared_ptr<NotificationQueue> queue = NotificationQueue::create(center, main);
  std::vector<Notification> posted;

  void SetUp() override {
    for (const char* name : {"a", "b"}) {
      // Both names record into `posted` in posting order, so tests compare whole sequences.
      center->addObserver(name, [this](const Notification& n) { posted.push_back(n); });
    }
  }
};

TEST_F(QueueFixture, EqualNotificationsWithinOnePassMergeIntoOne) {
  int sender = 0;
  queue->enqueue({"a"}, Style::AsSoonAsPossible);
  queue->enqueue({"a"}, Style::AsSoonAsPossible);
  queue->enqueue({"a", &sender}, Style::AsSoonAsPossible);
  queue->enqueue({"b"}, Style::WhenIdle);
  queue->enqueue({"a"}, Style::WhenIdle);
  EXPECT_TRUE(posted.empty());
  // One scheduled task on `main` serves all five enqueues.
  EXPECT_EQ(main->pendingCount(), 1u);
  main->drain();
  // The two plain "a" and the idle "a" become one post; the "a" carrying `&sender` differs by
  // sender and is posted apart.
  EXPECT_EQ(posted, (std::vector<Notification>{{"a"}, {"a", &sender}, {"b"}}));

  posted.clear();
  // After the flush nothing equal is held, so the same name enqueued again is posted again.
  queue->enqueue({"a"}, Style::AsSoonAsPossible);
  main->drain();
  EXPECT_EQ(posted, (std::vector<Notification>{{"a"}}));
}

TEST_F(QueueFixture, PostNowTakesTheWaitingEqualNotificationWithIt) {
  queue->enqueue({"a"}, Style::AsSoonAsPossible);
  queue->enqueue({"b"}, Style::AsSoonAsPossible);
  // Now posts at once and takes the waiting equal "a" with it, so the later drain posts only "b".
  queue->enqueue({"a"}, Style::Now);
  EXPECT_EQ(posted, (std::vector<Notification>{{"a"}}));
  main->drain();
  EXPECT_EQ(posted, (std::vector<Notification>{{"a"}, {"b"}}));
}

TEST(NotificationQueueTest, TheDefaultQueueFlushesOnTheMainQueueInUse) {
  auto main = std::make_shared<PumpedQueue>("main");
  // `replace` installs `main` and returns the queue it displaced, which the last line puts back;
  // the checks are non-fatal, so the cleanup always runs.
  auto previous = MainQueue::replace(main);
  int heard = 0;
  auto center = NotificationCenter::defaultCenter();
  const auto token = center->addObserver("LumoraTestRecord-UpdateNotification",
                                         [&](const Notification&) { ++heard; });
  NotificationQueue::defaultQueue()->enqueue({"LumoraTestRecord-UpdateNotification"},
                                             Style::AsSoonAsPossible);
  EXPECT_EQ(heard, 0);
  main->drain();
  EXPECT_EQ(heard, 1);
  center->removeObserver(token);
  MainQueue::replace(previous);
}

TEST_F(QueueFixture, EnqueuesFromManyThreadsBeforeAFlushGiveOnePost) {
  std::vector<std::thread> threads;
  // Four threads enqueue 200 equal notifications each, 800 in all, racing on the queue's shared
  // state.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 200; ++i)
        queue->enqueue({"a"}, Style::AsSoonAsPossible);
    });
  }
  // Joining before draining puts every enqueue ahead of the flush, so all 800 merge into one post.
  for (auto& thread : threads)
    thread.join();
  main->drain();
  EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
}  // namespace lumora::host
