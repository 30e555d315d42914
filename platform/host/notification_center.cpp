/*
 * Keeps registrations in a mutex-guarded vector, each with a unique, increasing token and a shared
 * observer. post snapshots the matching registrations under the lock, then calls each observer
 * without holding it, so observers may add, remove or post. Before each call it checks under the
 * lock that the token is still registered.
 */
#include "lumora/platform/host/notification_center.hpp"

#include <algorithm>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::host {

// Never destroyed: a thread still running when the process exits may post.
std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
  static const auto* center =
      new std::shared_ptr<NotificationCenter>(std::make_shared<NotificationCenter>());
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer) {
  common::MutexLock lock(mutex_);
  // Tokens start at 1 and only grow, so a removed token is never reused and removing it twice does
  // nothing.
  const Token token = nextToken_++;
  registrations_.push_back(
      {token, std::move(name), std::make_shared<Observer>(std::move(observer))});
  return token;
}

void NotificationCenter::removeObserver(Token token) {
  common::MutexLock lock(mutex_);
  std::erase_if(registrations_,
                [token](const Registration& registration) { return registration.token == token; });
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::pair<Token, std::shared_ptr<Observer>>> observers;
  {
    common::MutexLock lock(mutex_);
    for (const auto& registration : registrations_) {
      if (registration.name == notification.name) {
        observers.emplace_back(registration.token, registration.observer);
      }
    }
  }
  // Observers added during this post are not in the snapshot and are not called by it.
  for (const auto& [token, observer] : observers) {
    {
      // Skip an observer removed by an earlier one during this post.
      common::MutexLock lock(mutex_);
      const bool registered =
          std::any_of(registrations_.begin(), registrations_.end(),
                      [token = token](const Registration& r) { return r.token == token; });
      if (!registered) continue;
    }
    (*observer)(notification);
  }
}

}  // namespace lumora::host
