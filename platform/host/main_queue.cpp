/*
 * Keeps one process-wide main queue behind mainMutex. get creates it lazily as a serial queue,
 * useHostDrain creates it as a host-pumped queue, and replace swaps it wholesale.
 */
#include "lumora/platform/host/main_queue.hpp"

#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {
namespace {

common::Mutex mainMutex;
// Never destroyed: a thread still running when the process exits may post.
std::shared_ptr<DispatchQueue>& mainQueue LUMORA_GUARDED_BY(mainMutex) =
    *new std::shared_ptr<DispatchQueue>;

}  // namespace

std::shared_ptr<DispatchQueue> MainQueue::get() {
  common::MutexLock lock(mainMutex);
  if (!mainQueue) mainQueue = DispatchQueue::makeSerial(kLabel);
  return mainQueue;
}

std::shared_ptr<PumpedQueue> MainQueue::useHostDrain() {
  common::MutexLock lock(mainMutex);
  // Once get has created a queue, drain mode can no longer be chosen, and nullptr signals that.
  if (mainQueue) return nullptr;
  auto pumped = std::make_shared<PumpedQueue>(kLabel);
  mainQueue = pumped;
  return pumped;
}

std::shared_ptr<DispatchQueue> MainQueue::replace(std::shared_ptr<DispatchQueue> queue) {
  common::MutexLock lock(mainMutex);
  // The swap hands the previous queue, possibly null, back to the caller.
  std::swap(mainQueue, queue);
  return queue;
}

}  // namespace lumora::host
