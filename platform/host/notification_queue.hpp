// The coalescing notification queue: notifications enqueued while a flush is
// pending merge by name and sender, and the flush posts them through the
// notification center on the main queue, so several changes in one pass of
// the main queue give one notification.
#pragma once

#include <memory>
#include <vector>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/dispatch_queue.hpp"
#include "lumora/platform/host/notification_center.hpp"

namespace lumora::host {

class NotificationQueue : public std::enable_shared_from_this<NotificationQueue> {
 public:
  enum class PostingStyle {
    // At the next flush, after the as-soon-as-possible ones.
    WhenIdle,
    // At the next flush.
    AsSoonAsPossible,
    // Now, on the calling thread, taking waiting equal notifications with it.
    Now,
  };

  // Flushed on `flushQueue`, or on the main queue in use at the time of
  // each enqueue when that is null.
  static std::shared_ptr<NotificationQueue> create(std::shared_ptr<NotificationCenter> center,
                                                   std::shared_ptr<DispatchQueue> flushQueue);
  // Over the default center, flushed on the main queue.
  static std::shared_ptr<NotificationQueue> defaultQueue();

  void enqueue(const Notification& notification, PostingStyle style);

 private:
  NotificationQueue(std::shared_ptr<NotificationCenter> center,
                    std::shared_ptr<DispatchQueue> flushQueue)
      : center_(std::move(center)), flushQueue_(std::move(flushQueue)) {}
  void flush();

  std::shared_ptr<NotificationCenter> center_;
  std::shared_ptr<DispatchQueue> flushQueue_;
  common::Mutex mutex_;
  std::vector<Notification> soon_ LUMORA_GUARDED_BY(mutex_);
  std::vector<Notification> idle_ LUMORA_GUARDED_BY(mutex_);
  bool flushPending_ LUMORA_GUARDED_BY(mutex_) = false;
};

}  // namespace lumora::host
