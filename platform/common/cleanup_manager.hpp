// Process-wide clean-up: services register callbacks that release what they
// hold; the host runs them (for example before unloading), lowest order first.
#pragma once

#include <cstdint>
#include <functional>

namespace lumora::common {

class CleanupManager {
 public:
  static void registerCleanupCallback(std::function<void()> callback, uint32_t order);
  // Runs and forgets every registered callback, in ascending order; callbacks
  // of equal order run in registration order.
  static void cleanup();
};

}  // namespace lumora::common
