#include "platform/host/main_queue.hpp"

#include <mutex>

namespace lumora::host {
namespace {

std::mutex mainMutex;
std::shared_ptr<DispatchQueue> mainQueue;

}  // namespace

std::shared_ptr<DispatchQueue> MainQueue::get() {
  std::lock_guard lock(mainMutex);
  if (!mainQueue) mainQueue = DispatchQueue::makeSerial(kLabel);
  return mainQueue;
}

std::shared_ptr<PumpedQueue> MainQueue::useHostDrain() {
  std::lock_guard lock(mainMutex);
  if (mainQueue) return nullptr;
  auto pumped = std::make_shared<PumpedQueue>(kLabel);
  mainQueue = pumped;
  return pumped;
}

std::shared_ptr<DispatchQueue> MainQueue::replace(std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mainMutex);
  std::swap(mainQueue, queue);
  return queue;
}

}  // namespace lumora::host
