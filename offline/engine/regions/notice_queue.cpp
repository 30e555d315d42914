/*
 * Files notices in order under a mutex and drains them with the lock released, so observers may
 * call back into the engine.
 */
#include "lumora/offline/engine/regions/notice_queue.hpp"

#include "lumora/platform/common/guarded_call.hpp"

namespace lumora::search {

void NoticeQueue::file(IndexNotices notices) {
  common::MutexLock lock(mutex_);
  pending_.push_back(std::move(notices));
}

void NoticeQueue::deliver() {
  common::MutexLock lock(mutex_);
  // A caller that finds delivery already running returns at once; the running loop picks up what
  // this caller filed.
  if (delivering_) return;
  delivering_ = true;
  while (!pending_.empty()) {
    IndexNotices notices = std::move(pending_.front());
    pending_.pop_front();
    // Unlocking here lets other threads file while observers run.
    lock.unlock();
    common::callGuarded("An offline index observer", [&] {
      for (auto& change : notices.changes)
        observers_->onIndexChanged(std::move(change));
      observers_->onErrors(std::move(notices.errors));
    });
    lock.lock();
  }
  delivering_ = false;
}

}  // namespace lumora::search
