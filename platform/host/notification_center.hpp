// The notification center: observers register for a notification name and
// hear every post of it, on the posting thread, in registration order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {

struct Notification {
  std::string name;
  // Identity of the sender, or null; compared, never dereferenced.
  const void* object = nullptr;
  bool operator==(const Notification&) const = default;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using Token = uint64_t;

  static std::shared_ptr<NotificationCenter> defaultCenter();

  Token addObserver(std::string name, Observer observer);
  // The observer is not called by later posts, nor by the rest of a post on
  // this thread that is under way (an observer may remove another).
  void removeObserver(Token token);
  // Calls the observers registered for the name when the post began.
  void post(const Notification& notification);

 private:
  struct Registration {
    Token token;
    std::string name;
    std::shared_ptr<Observer> observer;
  };

  common::Mutex mutex_;
  std::vector<Registration> registrations_ LUMORA_GUARDED_BY(mutex_);
  Token nextToken_ LUMORA_GUARDED_BY(mutex_) = 1;
};

}  // namespace lumora::host
