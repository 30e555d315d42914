// A point in time as the platform counts it: time since 2001-01-01 00:00:00
// UTC, here in whole microseconds so that a stored date reads back equal.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>

namespace lumora::host {

class Date {
 public:
  // Seconds from 1970-01-01 to 2001-01-01.
  static constexpr int64_t kReferenceSince1970 = 978307200;

  constexpr Date() = default;
  static Date now();
  // The earliest and the latest date: 64-bit microseconds hold about 9.2e12
  // seconds either way. Record files store dates within 9e12 seconds only.
  static constexpr Date earliest() { return Date(INT64_MIN); }
  static constexpr Date latest() { return Date(INT64_MAX); }

  static constexpr Date fromMicrosecondsSinceReference(int64_t micros) { return Date(micros); }
  // Rounds to the nearest microsecond. Any input gives a date: one beyond
  // what a date holds gives the earliest or the latest, and NaN the
  // earliest.
  static Date fromSecondsSinceReference(double seconds);
  // As fromSecondsSinceReference, beyond what a date holds the earliest or
  // the latest.
  static constexpr Date fromSecondsSince1970(int64_t seconds) {
    constexpr int64_t kMicrosPerSecond = 1'000'000;
    constexpr int64_t kMostSeconds = INT64_MAX / kMicrosPerSecond + kReferenceSince1970;
    constexpr int64_t kLeastSeconds = INT64_MIN / kMicrosPerSecond + kReferenceSince1970;
    if (seconds > kMostSeconds) return latest();
    if (seconds < kLeastSeconds) return earliest();
    return Date((seconds - kReferenceSince1970) * kMicrosPerSecond);
  }

  constexpr int64_t microsecondsSinceReference() const { return micros_; }
  double secondsSinceReference() const { return static_cast<double>(micros_) / 1e6; }
  double secondsSince1970() const {
    return static_cast<double>(micros_) / 1e6 + static_cast<double>(kReferenceSince1970);
  }
  // Stops at the earliest or the latest date, as fromSecondsSinceReference.
  Date addingSeconds(double seconds) const;

  constexpr auto operator<=>(const Date&) const = default;

 private:
  constexpr explicit Date(int64_t micros) : micros_(micros) {}
  int64_t micros_ = 0;
};

}  // namespace lumora::host

template <>
struct std::hash<lumora::host::Date> {
  size_t operator()(const lumora::host::Date& date) const {
    return std::hash<int64_t>{}(date.microsecondsSinceReference());
  }
};
