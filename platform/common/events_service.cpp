/*
 * Records each event and posts it to the events server. sendEvent first stores a trimmed copy
 * through record, where keptCopy caps the copy's text bytes and footprint estimates its heap size
 * for the record's bounds. It then asks eventsUrl for the endpoint, built from the persistent
 * settings and the service's token. Finally it hands eventsRequest's POST to the HTTP service, and
 * outcomeOf turns the answer into the callback's result. The record and the last refused base URL
 * share mutex_, and getOrCreate hands out one service per token and user-agent pair.
 */
#include "lumora/platform/common/events_service.hpp"

#include <map>
#include <utility>

#include "lumora/platform/common/http_service.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/percent_encoding.hpp"
#include "lumora/platform/common/settings_service.hpp"
#include "lumora/platform/common/url_policy.hpp"
#include "lumora/platform/common/value_converter.hpp"

namespace lumora::common {
namespace {

// Log category of the refusal warning written by eventsUrl.
constexpr std::string_view kEventsLogCategory = "events";

// The body is the event alone in a list; the event is spent on it.
HttpRequest eventsRequest(const std::string& url, const EventsServerOptions& options, Event event) {
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = url;
  // An empty fragment adds no User-Agent header at all.
  if (!options.userAgentFragment.empty()) {
    request.headers["User-Agent"] = options.userAgentFragment;
  }
  request.headers["Content-Type"] = "application/json";
  feature::list body;
  // Moving the attributes out leaves the event empty; sendEvent has already let record take its
  // copy by then.
  body.push_back(std::move(event.attributes));
  const auto json = ValueConverter::toJson(feature::value(std::move(body)));
  request.body.emplace(json.begin(), json.end());
  return request;
}

// A copy of `value` whose texts together hold at most `budget` bytes.
feature::value keptCopy(const feature::value& value, size_t& budget) {
  // The budget is shared by the whole tree and spent in visiting order (list order, then map key
  // order). With 16384 bytes, texts of 10000 and then 8000 bytes keep the first, leaving 6384, and
  // turn the second into "<8000 bytes not kept>".
  if (const auto* text = value.getIf<std::string>()) {
    if (text->size() <= budget) {
      budget -= text->size();
      return *text;
    }
    // The note itself is not charged to the budget, and a text that is too long does not stop
    // later, shorter ones from fitting.
    return "<" + std::to_string(text->size()) + " bytes not kept>";
  }
  if (const auto* list = value.getIf<feature::list>()) {
    feature::list kept;
    kept.reserve(list->size());
    for (const auto& item : *list)
      kept.push_back(keptCopy(item, budget));
    return kept;
  }
  if (const auto* map = value.getIf<feature::map>()) {
    feature::map kept;
    for (const auto& [key, item] : *map)
      kept.emplace(key, keptCopy(item, budget));
    return kept;
  }
  // Null, booleans and numbers hold no text and are copied as they are.
  return value;
}

// About the heap bytes a value holds: each value, its texts, and per map
// entry its key and node.
size_t footprint(const feature::value& value) {
  // The map's tree node, with its links and colour, is counted as four pointers.
  constexpr size_t kMapNode = 4 * sizeof(void*);
  size_t bytes = sizeof(feature::value);
  if (const auto* text = value.getIf<std::string>()) {
    // Capacity rather than size, since the allocated buffer is what the record holds; a text value
    // counts sizeof(feature::value) plus this.
    bytes += text->capacity();
  } else if (const auto* list = value.getIf<feature::list>()) {
    for (const auto& item : *list)
      bytes += footprint(item);
  } else if (const auto* map = value.getIf<feature::map>()) {
    for (const auto& [key, item] : *map)
      bytes += kMapNode + sizeof(key) + key.capacity() + footprint(item);
  }
  return bytes;
}

// Transport failures and statuses outside 2xx both become an error text: 204 counts as taken,
// while 301 or 404 does not.
Expected<void, std::string> outcomeOf(const HttpResponse& response) {
  if (!response) {
    return makeUnexpected("Events could not be sent: " + response.error().message);
  }
  if (response->code < 200 || response->code > 299) {
    return makeUnexpected("Events server answered with HTTP status " +
                          std::to_string(response->code));
  }
  return {};
}

}  // namespace

EventsService::EventsService(EventsServerOptions options) : options_(std::move(options)) {}

std::shared_ptr<EventsService> EventsService::getOrCreate(const EventsServerOptions& options) {
  // The key is only the token and the user-agent fragment, so a later call with the same pair gets
  // the first service and its options, whatever deferredDeliveryServiceOptions it passes.
  static Mutex mutex;
  // Never destroyed: reporter threads may still ask for a service while the
  // process exits.
  static auto& services LUMORA_GUARDED_BY(mutex) =
      *new std::map<std::pair<std::string, std::string>, std::shared_ptr<EventsService>>;
  MutexLock lock(mutex);
  // operator[] inserts an empty pointer for a new pair, and the next line fills it while the lock
  // is still held, so two threads never make two services for one pair.
  auto& service = services[{options.token, options.userAgentFragment}];
  if (!service) service = std::make_shared<EventsService>(options);
  return service;
}

void EventsService::sendEvent(Event event, Callback callback) {
  // Recorded before the URL check, so events are kept even when none can be sent.
  record(event);
  const auto url = eventsUrl();
  if (!url) {
    // Without a URL the callback runs synchronously, on the caller's thread.
    if (callback) callback(makeUnexpected(url.error()));
    return;
  }
  // The event is moved into the request only after record has copied it, and the callback is moved
  // into the response handler, which runs on the HTTP service's thread.
  HttpServiceFactory::getInstance()->request(
      eventsRequest(*url, options_, std::move(event)),
      [callback = std::move(callback)](HttpResponse response) {
        if (callback) callback(outcomeOf(response));
      });
}

std::vector<Event> EventsService::recordedEvents() const {
  // Copies out under the lock, so callers get a snapshot that later records cannot change.
  MutexLock lock(mutex_);
  std::vector<Event> events;
  events.reserve(recorded_.size());
  for (const auto& kept : recorded_)
    events.push_back(kept.event);
  return events;
}

void EventsService::record(const Event& event) {
  // The text budget starts fresh for each event.
  size_t budget = kRecordedEventTextBytes;
  // The trimmed copy and its size are computed before taking the lock, which keeps the locked part
  // short.
  Event kept{event.priority, keptCopy(event.attributes, budget), event.deferredOptions};
  const size_t bytes = footprint(kept.attributes);
  MutexLock lock(mutex_);
  recorded_.push_back({std::move(kept), bytes});
  recordedBytes_ += bytes;
  // Drops the oldest first until both bounds hold, but never the newest, so a single event above 1
  // MiB stays alone in the record. With 1000 events stored, the 1001st pushes out the first.
  while (recorded_.size() > kRecordedEventsLimit ||
         (recordedBytes_ > kRecordedEventsBytes && recorded_.size() > 1)) {
    recordedBytes_ -= recorded_.front().bytes;
    recorded_.pop_front();
  }
}

// The events endpoint for the base URL now in the settings, or why there is none.
Expected<std::string, std::string> EventsService::eventsUrl() {
  const auto setting = SettingsServiceFactory::getInstance(SettingsServiceStorageType::Persistent)
                           ->get(std::string(kEventsBaseUrlSettingsKey));
  // A missing setting, or one holding a value that is not text, counts as unset, like an empty
  // text.
  const auto* base = setting ? setting->getIf<std::string>() : nullptr;
  if (!base || base->empty()) return makeUnexpected(std::string("No events URL is set"));
  if (const auto refusal = serviceUrlRefusal(*base)) {
    const std::string why = "the events URL is refused: " + std::string(*refusal);
    // The lock guards only lastRejectedBaseUrl_ here; the settings read above runs unlocked.
    MutexLock lock(mutex_);
    // Once per value, and without the URL: it may carry credentials.
    if (lastRejectedBaseUrl_ != *base) {
      lastRejectedBaseUrl_ = *base;
      Log::warning("Events are dropped: " + why, kEventsLogCategory);
    }
    return makeUnexpected("Event not sent: " + why);
  }
  // Trailing slashes are stripped so the path joins with a single slash: a base ending in two
  // slashes loses both before "/events/v2" is appended.
  std::string_view trimmed = *base;
  while (trimmed.ends_with('/'))
    trimmed.remove_suffix(1);
  // The token is percent-encoded, leaving only unreserved bytes as they are, so it cannot end the
  // query or add parameters.
  return std::string(trimmed) +
         "/events/v2?access_token=" + percentEncode(options_.token, isUnreservedUrlByte);
}

}  // namespace lumora::common
