// A duration with its unit, as the platform measures travel times and route
// deviations; two durations are equal when they are equal in seconds.
#pragma once

#include <functional>

namespace lumora::host {

enum class DurationUnit { Hours, Minutes, Seconds, Milliseconds, Microseconds, Nanoseconds };

class DurationMeasurement {
 public:
  constexpr DurationMeasurement(double value, DurationUnit unit) : value_(value), unit_(unit) {}
  static constexpr DurationMeasurement seconds(double value) {
    return {value, DurationUnit::Seconds};
  }

  constexpr double value() const { return value_; }
  constexpr DurationUnit unit() const { return unit_; }
  // Multiplies by the unit's factor: 90 minutes gives 90 * 60 = 5400 seconds.
  constexpr double inSeconds() const { return value_ * secondsPer(unit_); }
  // Divides the seconds by the target unit's factor: 90 minutes to Hours gives 5400 / 3600 = 1.5
  // hours.
  constexpr DurationMeasurement converted(DurationUnit unit) const {
    return {inSeconds() / secondsPer(unit), unit};
  }

  // Compares the doubles in seconds, so 1.5 hours equals 90 minutes because both come to 5400,
  // whatever units they were given in.
  constexpr bool operator==(const DurationMeasurement& other) const {
    return inSeconds() == other.inSeconds();
  }

 private:
  static constexpr double secondsPer(DurationUnit unit) {
    switch (unit) {
      case DurationUnit::Hours:
        return 3600;
      case DurationUnit::Minutes:
        return 60;
      case DurationUnit::Seconds:
        return 1;
      case DurationUnit::Milliseconds:
        return 1e-3;
      case DurationUnit::Microseconds:
        return 1e-6;
      case DurationUnit::Nanoseconds:
        return 1e-9;
    }
    // Reached only by a value outside the named units, since each named unit returns above.
    return 1;
  }

  double value_;
  DurationUnit unit_;
};

}  // namespace lumora::host

template <>
struct std::hash<lumora::host::DurationMeasurement> {
  size_t operator()(const lumora::host::DurationMeasurement& duration) const {
    // Hashes the same seconds that operator== compares, so values that compare equal hash equal.
    return std::hash<double>{}(duration.inSeconds());
  }
};
