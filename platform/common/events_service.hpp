// The events service: keeps a bounded record of telemetry events and, when an
// events base URL is set in the settings, posts each one to the events server.
// What is sent lives only until it is delivered; the record keeps no large
// texts (a screenshot, say), only a note of their size.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/feature_value.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::common {

// Settings key (persistent storage) of the events server's base URL.
inline constexpr std::string_view kEventsBaseUrlSettingsKey =
    "com.lumora.common.telemetry.internal.events_base_url_override";

// Batching of deferred events; events are delivered one by one as they come,
// so nothing is configured here.
struct DeferredDeliveryServiceOptions {};

struct EventsServerOptions {
  std::string token;
  std::string userAgentFragment;
  std::optional<DeferredDeliveryServiceOptions> deferredDeliveryServiceOptions;
};

enum class EventPriority : uint32_t { Queued = 0, Normal = 1, Immediate = 2 };

struct DeferredOptions {
  uint64_t deferral = 0;
};

struct Event {
  EventPriority priority = EventPriority::Immediate;
  feature::value attributes;
  std::optional<DeferredOptions> deferredOptions;
};

class EventsService {
 public:
  using Callback = std::function<void(Expected<void, std::string>)>;

  // How many of the latest events `recordedEvents` keeps, and the heap bytes
  // they may hold together (about: texts, values and map entries); past
  // either bound the oldest go. Events that name many tiles each reach the
  // byte bound long before the count.
  static constexpr size_t kRecordedEventsLimit = 1000;
  static constexpr size_t kRecordedEventsBytes = 1 << 20;
  // The text bytes one recorded event keeps; a text that does not fit in
  // what is left is kept as "<N bytes not kept>".
  static constexpr size_t kRecordedEventTextBytes = 16 * 1024;

  explicit EventsService(EventsServerOptions options);

  // One service per token and user-agent fragment, for the whole process.
  static std::shared_ptr<EventsService> getOrCreate(const EventsServerOptions& options);

  // Records the event and sends it when an allowed events URL is set. The
  // callback learns whether the server took it; when nothing is sent it runs
  // inside this call, otherwise on the HTTP service's thread.
  void sendEvent(Event event, Callback callback = {});

  // The latest events, oldest first, whether they were sent or not, with
  // their texts cut down to `kRecordedEventTextBytes`.
  std::vector<Event> recordedEvents() const;

 private:
  void record(const Event& event);
  Expected<std::string, std::string> eventsUrl();

  const EventsServerOptions options_;
  mutable Mutex mutex_;
  struct Recorded {
    Event event;
    size_t bytes = 0;
  };
  std::deque<Recorded> recorded_ LUMORA_GUARDED_BY(mutex_);
  size_t recordedBytes_ LUMORA_GUARDED_BY(mutex_) = 0;
  std::optional<std::string> lastRejectedBaseUrl_ LUMORA_GUARDED_BY(mutex_);
};

}  // namespace lumora::common
