/*
 * Coalesces notifications in two waiting lists, soon_ and idle_, and posts them through the center
 * in one flush. A deferred enqueue adds a notification only if no equal one is already waiting,
 * and it schedules at most one flush while flushPending_ is set. Now removes equal waiting
 * notifications and posts at once. flush runs on the given queue or the main queue, clears the
 * flag, and posts the soon list before the idle list.
 */
#include "lumora/platform/host/notification_queue.hpp"

#include <algorithm>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/main_queue.hpp"

namespace lumora::host {
namespace {

bool removeEqual(std::vector<Notification>& waiting, const Notification& notification) {
  return std::erase(waiting, notification) > 0;
}

}  // namespace

std::shared_ptr<NotificationQueue> NotificationQueue::create(
    std::shared_ptr<NotificationCenter> center, std::shared_ptr<DispatchQueue> flushQueue) {
  return std::shared_ptr<NotificationQueue>(
      new NotificationQueue(std::move(center), std::move(flushQueue)));
}

// Never destroyed: a thread still running when the process exits may
// enqueue.
std::shared_ptr<NotificationQueue> NotificationQueue::defaultQueue() {
  static const auto* queue =
      new std::shared_ptr<NotificationQueue>(create(NotificationCenter::defaultCenter(), nullptr));
  return *queue;
}

void NotificationQueue::enqueue(const Notification& notification, PostingStyle style) {
  bool scheduleFlush = false;
  {
    common::MutexLock lock(mutex_);
    // Equality covers name and sender, so an AsSoonAsPossible enqueue of a notification already
    // waiting as idle is dropped and keeps its idle place.
    const bool waiting = std::count(soon_.begin(), soon_.end(), notification) +
                             std::count(idle_.begin(), idle_.end(), notification) >
                         0;
    if (style == PostingStyle::Now) {
      removeEqual(soon_, notification);
      removeEqual(idle_, notification);
    } else if (!waiting) {
      (style == PostingStyle::AsSoonAsPossible ? soon_ : idle_).push_back(notification);
      // Only the enqueue that finds flushPending_ false schedules a flush; later ones share it.
      scheduleFlush = !flushPending_;
      flushPending_ = true;
    }
  }
  if (style == PostingStyle::Now) {
    center_->post(notification);
  } else if (scheduleFlush) {
    const auto target = flushQueue_ ? flushQueue_ : MainQueue::get();
    // Captured weakly so that a destroyed queue turns the pending flush into a no-op.
    target->async([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->flush();
    });
  }
}

void NotificationQueue::flush() {
  std::vector<Notification> due;
  {
    common::MutexLock lock(mutex_);
    // Cleared before posting, so notifications enqueued by observers during this flush schedule a
    // new flush rather than wait in the lists.
    flushPending_ = false;
    due.swap(soon_);
    due.insert(due.end(), idle_.begin(), idle_.end());
    idle_.clear();
  }
  for (const auto& notification : due)
    center_->post(notification);
}

}  // namespace lumora::host
