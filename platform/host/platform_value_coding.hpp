// Stored forms of the platform values that public values hold. Keep them
// stable once written: dates as property-list dates, durations as real
// seconds, URLs as text, sizes as [width, height], coordinates as
// [longitude, latitude], date components as a dictionary of the present
// fields {"calendar": "gregorian", "firstWeekday": 1, "weekday", "hour",
// "minute"}.
#pragma once

#include "lumora/platform/host/date.hpp"
#include "lumora/platform/host/date_components.hpp"
#include "lumora/platform/host/duration_measurement.hpp"
#include "lumora/platform/host/location_coordinate.hpp"
#include "lumora/platform/host/size.hpp"
#include "lumora/platform/host/standard_coding.hpp"
#include "lumora/platform/host/url.hpp"

namespace lumora::host {

template <>
struct Coding<Date> {
  // Invalid beyond what a reader of the format takes.
  static void encode(const Encoder& encoder, Date value);
  static Date decode(const Decoder& decoder);
};

template <>
struct Coding<DurationMeasurement> {
  static void encode(const Encoder& encoder, const DurationMeasurement& value);
  static DurationMeasurement decode(const Decoder& decoder);
};

template <>
struct Coding<Url> {
  static void encode(const Encoder& encoder, const Url& value);
  static Url decode(const Decoder& decoder);
};

template <>
struct Coding<Size> {
  static void encode(const Encoder& encoder, const Size& value);
  static Size decode(const Decoder& decoder);
};

template <>
struct Coding<LocationCoordinate2D> {
  static void encode(const Encoder& encoder, const LocationCoordinate2D& value);
  static LocationCoordinate2D decode(const Decoder& decoder);
};

template <>
struct Coding<DateComponents> {
  static void encode(const Encoder& encoder, const DateComponents& value);
  static DateComponents decode(const Decoder& decoder);
};

}  // namespace lumora::host
