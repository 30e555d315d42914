// Actors: an object that lives on one scheduler and is only touched by tasks
// posted there, so its state needs no lock.
#pragma once

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lumora/platform/common/scheduler.hpp"

namespace lumora::common {

template <typename T>
struct ActorSlot {
  std::unique_ptr<T> object;
};

// Posts member calls to an actor; calls are dropped when the actor or its
// scheduler is gone. Copies are cheap and may be kept by the actor itself.
template <typename T>
class AsyncProxy {
 public:
  AsyncProxy() = default;
  AsyncProxy(SchedulerHandle scheduler, std::weak_ptr<ActorSlot<T>> slot)
      : scheduler_(std::move(scheduler)), slot_(std::move(slot)) {}

  // Posts `call(object)`; returns false when the scheduler is gone and the
  // call was not queued.
  template <typename Call>
  bool call(Call work, std::chrono::nanoseconds delay = {}) const {
    return scheduler_.schedule(
        [slot = slot_, work = std::move(work)]() mutable {
          auto alive = slot.lock();
          if (alive && alive->object) work(*alive->object);
        },
        delay);
  }

  // Returns false when the scheduler is gone and the call was not queued.
  template <typename Member, typename... Args>
  bool invokeDelayed(std::chrono::nanoseconds delay, Member member, Args&&... args) const {
    return call(
        [member, args = std::make_tuple(std::forward<Args>(args)...)](T& object) mutable {
          std::apply(
              [&](auto&&... unpacked) {
                (object.*member)(std::forward<decltype(unpacked)>(unpacked)...);
              },
              std::move(args));
        },
        delay);
  }

  template <typename Member, typename... Args>
  bool invoke(Member member, Args&&... args) const {
    return invokeDelayed(std::chrono::nanoseconds{}, member, std::forward<Args>(args)...);
  }

 private:
  SchedulerHandle scheduler_;
  std::weak_ptr<ActorSlot<T>> slot_;
};

// Owns one T on a scheduler: builds it by a task there and posts its
// destruction there without waiting. A T whose constructor takes the proxy
// first receives it, so it can post to itself.
template <typename T>
class AsyncObject {
 public:
  template <typename... Args>
  explicit AsyncObject(SchedulerHandle scheduler, Args&&... args)
      : scheduler_(std::move(scheduler)), slot_(std::make_shared<ActorSlot<T>>()) {
    scheduler_.schedule([slot = slot_, proxy = this->proxy(),
                         args = std::make_tuple(std::forward<Args>(args)...)]() mutable {
      slot->object = std::apply(
          [&](auto&&... unpacked) {
            if constexpr (std::is_constructible_v<T, AsyncProxy<T>, decltype(unpacked)...>) {
              return std::make_unique<T>(proxy, std::forward<decltype(unpacked)>(unpacked)...);
            } else {
              return std::make_unique<T>(std::forward<decltype(unpacked)>(unpacked)...);
            }
          },
          std::move(args));
    });
  }

  ~AsyncObject() {
    // The slot dies on the scheduler; if the scheduler is already gone the
    // dropped task releases it here instead.
    scheduler_.schedule([slot = std::move(slot_)]() mutable { slot.reset(); });
  }

  AsyncObject(const AsyncObject&) = delete;
  AsyncObject& operator=(const AsyncObject&) = delete;

  AsyncProxy<T> proxy() const { return AsyncProxy<T>(scheduler_, slot_); }

  template <typename Member, typename... Args>
  bool invoke(Member member, Args&&... args) const {
    return proxy().invoke(member, std::forward<Args>(args)...);
  }
  template <typename Member, typename... Args>
  bool invokeDelayed(std::chrono::nanoseconds delay, Member member, Args&&... args) const {
    return proxy().invokeDelayed(delay, member, std::forward<Args>(args)...);
  }

 private:
  SchedulerHandle scheduler_;
  std::shared_ptr<ActorSlot<T>> slot_;
};

}  // namespace lumora::common
