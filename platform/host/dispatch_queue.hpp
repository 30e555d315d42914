// Dispatch queues: where the public layer sends work. Every queue runs its
// tasks one at a time in posting order and never inside the call that posts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumora::host {

using Task = std::function<void()>;

class DispatchQueue {
 public:
  virtual ~DispatchQueue() = default;

  // Queues `task` behind every task already queued; returns at once.
  virtual void async(Task task) = 0;
  virtual const std::string& label() const = 0;

  // True when called from a task that this queue is running.
  bool isCurrent() const;
  // True when the calling thread may touch what lives on this queue: inside
  // one of its tasks, or, for a queue that its owner pumps, on the owner's
  // thread between tasks.
  virtual bool ownsCallingThread() const { return isCurrent(); }

  // A queue with a worker thread of its own; tasks queued before the last
  // reference goes still run.
  static std::shared_ptr<DispatchQueue> makeSerial(std::string label);

 protected:
  DispatchQueue();
  // Runs one task of queue `queueId` on the calling thread: marks that queue
  // as current and turns an escaping exception into a log line. Static so
  // that a worker may run tasks after its queue object is gone.
  static void runTask(uint64_t queueId, const std::string& label, Task& task);
  uint64_t id() const { return id_; }

 private:
  const uint64_t id_;
};

}  // namespace lumora::host
