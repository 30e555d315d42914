// The library's mutexes and locks: the standard ones, annotated so that
// clang checks that every guarded member is touched only under its lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "lumora/platform/common/thread_annotations.hpp"

namespace lumora::common {

// A standard mutex as a capability the checker knows. The shared calls exist
// for std::shared_mutex only.
template <typename Standard>
class LUMORA_CAPABILITY("mutex") BasicMutex {
 public:
  void lock() LUMORA_ACQUIRE() { mutex_.lock(); }
  void unlock() LUMORA_RELEASE() { mutex_.unlock(); }
  void lock_shared() LUMORA_ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void unlock_shared() LUMORA_RELEASE_SHARED() { mutex_.unlock_shared(); }

 private:
  friend class MutexLock;
  Standard mutex_;
};

using Mutex = BasicMutex<std::mutex>;
// Held by many readers at once or by one writer.
using SharedMutex = BasicMutex<std::shared_mutex>;
// A mutex its holder may take again. The checker cannot follow that, so it
// serves only where a locked call reaches another one through a callback.
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

// Holds a Mutex for its scope; unlock() and lock() let a caller step out of
// it (to call back without the lock) and in again.
class LUMORA_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) LUMORA_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() LUMORA_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() LUMORA_RELEASE() { lock_.unlock(); }
  void lock() LUMORA_ACQUIRE() { lock_.lock(); }

 private:
  friend class CondVar;
  std::unique_lock<std::mutex> lock_;
};

// Holds a mutex alone for its scope.
template <typename Mutex>
class LUMORA_SCOPED_CAPABILITY ScopedLock {
 public:
  explicit ScopedLock(Mutex& mutex) LUMORA_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~ScopedLock() LUMORA_RELEASE() { mutex_.unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Mutex& mutex_;
};

using WriterLock = ScopedLock<SharedMutex>;
using RecursiveMutexLock = ScopedLock<RecursiveMutex>;

// Holds a SharedMutex shared for its scope.
class LUMORA_SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mutex) LUMORA_ACQUIRE_SHARED(mutex) : mutex_(mutex) {
    mutex_.lock_shared();
  }
  ~ReaderLock() LUMORA_RELEASE() { mutex_.unlock_shared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// A condition variable waited on through a MutexLock. A predicate that reads
// guarded members says so: `[&]() LUMORA_REQUIRES(mutex_) { ... }`.
class CondVar {
 public:
  void wait(MutexLock& lock) { condition_.wait(lock.lock_); }
  template <typename Predicate>
  void wait(MutexLock& lock, Predicate ready) {
    condition_.wait(lock.lock_, ready);
  }
  template <typename Clock, typename Duration>
  void wait_until(MutexLock& lock, const std::chrono::time_point<Clock, Duration>& due) {
    condition_.wait_until(lock.lock_, due);
  }
  void notify_one() { condition_.notify_one(); }
  void notify_all() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace lumora::common
