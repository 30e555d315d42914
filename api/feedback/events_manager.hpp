// Event templates: the local one that record feedback starts from, and the
// reading of the core engine's template text.
#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "lumora/api/values/search_error.hpp"
#include "lumora/platform/common/expected.hpp"

namespace LumoraSearch {

// An event's attributes by key; setting a key replaces its value.
using EventAttributes = nlohmann::json;

struct EventTemplate {
  std::string name;
  EventAttributes attributes;
};

class EventsManager {
 public:
  EventsManager() = default;
  virtual ~EventsManager() = default;

  // Both do nothing.
  virtual void reportError(const std::exception& error);
  virtual void reportError(const SearchError& error);

  // "event" = the name, "created" = now in ISO 8601 UTC to the second, and
  // "userAgent" = the engine user agent.
  static EventAttributes makeEventTemplate(const std::string& name);
  // The event name and the remaining attributes, without "created" and
  // "userAgent". A text that is not a JSON object with a text "event" gives
  // incorrectEventTemplate.
  static lumora::common::Expected<EventTemplate, SearchError> parseEventTemplate(
      const std::string& text);
};

}  // namespace LumoraSearch
