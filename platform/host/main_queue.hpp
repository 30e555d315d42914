// The process's main queue, where engine state and every delegate call live.
// By default a library-owned thread runs it; a host with a loop of its own
// can take it over and pump it with `drain()`; tests install a queue of their
// own.
#pragma once

#include <memory>

#include "lumora/platform/host/dispatch_queue.hpp"
#include "lumora/platform/host/pumped_queue.hpp"

namespace lumora::host {

class MainQueue {
 public:
  static constexpr const char* kLabel = "com.apple.main-thread";

  // The queue in use; created on first use with its own thread unless the
  // host asked for drain mode before.
  static std::shared_ptr<DispatchQueue> get();

  // Makes the main queue one that the host pumps; only before first use.
  // Returns the queue to drain, or nothing when the main queue already runs.
  static std::shared_ptr<PumpedQueue> useHostDrain();

  // Replaces the main queue (tests); returns the one it replaces.
  static std::shared_ptr<DispatchQueue> replace(std::shared_ptr<DispatchQueue> queue);
};

}  // namespace lumora::host
