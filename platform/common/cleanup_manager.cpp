/*
 * Keeps clean-up callbacks in one process-wide multimap keyed by order, guarded by a mutex.
 * cleanup moves every entry out under the lock and runs them unlocked, so a callback that
 * registers another one does not deadlock; the new one waits for the next cleanup.
 */
#include "lumora/platform/common/cleanup_manager.hpp"

#include <map>

#include "lumora/platform/common/mutex.hpp"

namespace lumora::common {
namespace {

struct Registry {
  Mutex mutex;
  std::multimap<uint32_t, std::function<void()>> callbacks LUMORA_GUARDED_BY(mutex);
};

// Never destroyed: an engine may still be starting while the process exits.
Registry& registry() {
  static auto* const instance = new Registry;
  return *instance;
}

}  // namespace

void CleanupManager::registerCleanupCallback(std::function<void()> callback, uint32_t order) {
  // Empty callbacks are dropped here, so cleanup never calls one.
  if (!callback) return;
  auto& r = registry();
  MutexLock lock(r.mutex);
  r.callbacks.emplace(order, std::move(callback));
}

void CleanupManager::cleanup() {
  auto& r = registry();
  std::multimap<uint32_t, std::function<void()>> callbacks;
  {
    MutexLock lock(r.mutex);
    while (!r.callbacks.empty())
      callbacks.insert(r.callbacks.extract(r.callbacks.begin()));
  }
  for (auto& [order, callback] : callbacks)
    callback();
}

}  // namespace lumora::common
