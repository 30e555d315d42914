// Tasks ordered by due time, then by posting order: the queue shared by the
// sequenced and the manual-clock schedulers.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

#include "lumora/platform/common/scheduler.hpp"

namespace lumora::common {

class TaskQueue {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  void push(Task task, TimePoint due) { heap_.push(Entry{due, nextSequence_++, std::move(task)}); }
  bool empty() const { return heap_.empty(); }
  std::optional<TimePoint> nextDue() const {
    if (heap_.empty()) return std::nullopt;
    return heap_.top().due;
  }
  // The first task due at or before `now`, if any.
  std::optional<Task> popDue(TimePoint now) {
    if (heap_.empty() || heap_.top().due > now) return std::nullopt;
    Task task = std::move(const_cast<Entry&>(heap_.top()).task);
    heap_.pop();
    return task;
  }
  void clear() { heap_ = {}; }

 private:
  struct Entry {
    TimePoint due;
    uint64_t sequence;
    Task task;
    bool operator>(const Entry& other) const {
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
  uint64_t nextSequence_ = 0;
};

}  // namespace lumora::common
