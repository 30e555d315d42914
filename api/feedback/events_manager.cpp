/*
 * Builds the local event template and reads the template text that the core engine supplies.
 * Parsing keeps the event name apart and removes "created" and "userAgent", so whatever values the
 * text held for those keys never reach the result.
 */
#include "lumora/api/feedback/events_manager.hpp"

#include "lumora/api/feedback/library_identity.hpp"
#include "lumora/platform/host/date.hpp"
#include "lumora/platform/host/iso8601.hpp"

namespace LumoraSearch {

// Both overloads ignore their argument.
void EventsManager::reportError(const std::exception&) {}

void EventsManager::reportError(const SearchError&) {}

EventAttributes EventsManager::makeEventTemplate(const std::string& name) {
  // The attributes start as a JSON object, so the keys below are object members.
  EventAttributes attributes = EventAttributes::object();
  attributes["event"] = name;
  attributes["created"] = lumora::host::iso8601::format(lumora::host::Date::now());
  attributes["userAgent"] = kEngineUserAgent;
  return attributes;
}

lumora::common::Expected<EventTemplate, SearchError> EventsManager::parseEventTemplate(
    const std::string& text) {
  const auto incorrect = [] {
    return lumora::common::makeUnexpected(SearchError(SearchError::IncorrectEventTemplate{}));
  };
  // Syntax errors and bytes that are not UTF-8 give a discarded value.
  auto attributes = EventAttributes::parse(text, nullptr, false);
  // A discarded parse value is not an object, so syntax errors and non-UTF-8 text end here too.
  if (!attributes.is_object()) return incorrect();
  const auto event = attributes.find("event");
  if (event == attributes.end() || !event->is_string()) return incorrect();
  std::string name = event->get<std::string>();
  // The name is copied before "event" is erased, so the attributes hold only the remaining keys.
  attributes.erase(event);
  attributes.erase("created");
  attributes.erase("userAgent");
  return EventTemplate{std::move(name), std::move(attributes)};
}

}  // namespace LumoraSearch
