/*
 * Tracks, per thread, which scheduler's task is running: each CurrentScope swaps its scheduler in
 * and restores the previous one, so nested scopes unwind in order.
 */
#include "lumora/platform/common/scheduler.hpp"

#include <utility>

namespace lumora::common {
namespace {
thread_local std::weak_ptr<Scheduler> currentScheduler;
}  // namespace

Scheduler::CurrentScope::CurrentScope(std::weak_ptr<Scheduler> scheduler)
    : previous_(std::exchange(currentScheduler, std::move(scheduler))) {}

Scheduler::CurrentScope::~CurrentScope() {
  currentScheduler = std::move(previous_);
}

std::shared_ptr<Scheduler> Scheduler::GetCurrent() {
  // Null once that scheduler is gone.
  return currentScheduler.lock();
}

}  // namespace lumora::common
