// Date components as weekly opening hours use them: a calendar (Gregorian,
// with its first weekday) and the weekday, hour and minute, each optional.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumora::host {

struct Calendar {
  static constexpr const char* kGregorian = "gregorian";

  std::string identifier = kGregorian;
  // 1 is Sunday. Absent as other writers store it (Sunday then): kept so,
  // so that a value read is written back no larger.
  std::optional<int> firstWeekday = 1;

  static Calendar gregorian(std::optional<int> firstWeekday = 1) {
    return {kGregorian, firstWeekday};
  }
  bool operator==(const Calendar&) const = default;
};

struct DateComponents {
  std::optional<Calendar> calendar;
  // 1 Sunday .. 7 Saturday in the Gregorian calendar.
  std::optional<int> weekday;
  std::optional<int> hour;
  std::optional<int> minute;

  bool operator==(const DateComponents&) const = default;
};

}  // namespace lumora::host

template <>
struct std::hash<lumora::host::DateComponents> {
  size_t operator()(const lumora::host::DateComponents& components) const {
    size_t seed = components.calendar
                      ? std::hash<std::string>{}(components.calendar->identifier) ^
                            static_cast<size_t>(components.calendar->firstWeekday.value_or(0))
                      : 0;
    for (const auto& part : {components.weekday, components.hour, components.minute}) {
      seed = seed * 31 + (part ? static_cast<size_t>(*part) + 1 : 0);
    }
    return seed;
  }
};
