/*
 * Defines how platform values are written to and read from the encoder and decoder. Dates travel
 * as native date values after a range check, durations as seconds, and URLs as their absolute
 * string. Sizes and coordinates travel as an unkeyed pair of doubles, and date components as a
 * keyed container of optional fields. Decoding reports bad input through the decoder's throw
 * methods rather than returning a default.
 */
#include "lumora/platform/host/platform_value_coding.hpp"

#include <cstdint>
#include <utility>

namespace lumora::host {
namespace {

// Sizes and coordinates are stored as an unkeyed pair of numbers.
void encodePair(const Encoder& encoder, double first, double second) {
  auto container = encoder.unkeyed();
  container.encode(first);
  container.encode(second);
}

std::pair<double, double> decodePair(const Decoder& decoder) {
  auto container = decoder.unkeyed();
  // Reads in the order written: the first number is the pair's first element.
  const auto first = container.decode<double>();
  return {first, container.decode<double>()};
}

}  // namespace

void Coding<Date>::encode(const Encoder& encoder, Date value) {
  // The bound is property_list::kMaxDateSeconds in microseconds; dates further than that from the
  // reference in either direction are rejected before encoding.
  constexpr auto kMaxMicros = static_cast<int64_t>(property_list::kMaxDateSeconds * 1e6);
  const int64_t micros = value.microsecondsSinceReference();
  if (micros > kMaxMicros || micros < -kMaxMicros) {
    encoder.throwInvalidValue("Date lies further from 2001 than a property list reader takes.");
  }
  encoder.encodeValue(value);
}

Date Coding<Date>::decode(const Decoder& decoder) {
  const auto* value = decoder.value().get<Date>();
  // Any stored value other than a Date, such as a number or a string, is a type mismatch rather
  // than being converted.
  if (!value) decoder.throwTypeMismatch("Date");
  return *value;
}

void Coding<DurationMeasurement>::encode(const Encoder& encoder, const DurationMeasurement& value) {
  // Stored as a plain double of seconds; decode rebuilds it with DurationMeasurement::seconds.
  encoder.encode(value.inSeconds());
}

DurationMeasurement Coding<DurationMeasurement>::decode(const Decoder& decoder) {
  return DurationMeasurement::seconds(decoder.decode<double>());
}

void Coding<Url>::encode(const Encoder& encoder, const Url& value) {
  encoder.encode(value.absoluteString());
}

Url Coding<Url>::decode(const Decoder& decoder) {
  auto url = Url::fromString(decoder.decode<std::string>());
  // A string that Url::fromString rejects is reported as corrupted data.
  if (!url) decoder.throwDataCorrupted("Invalid URL string.");
  return *url;
}

void Coding<Size>::encode(const Encoder& encoder, const Size& value) {
  encodePair(encoder, value.width, value.height);
}

Size Coding<Size>::decode(const Decoder& decoder) {
  const auto [width, height] = decodePair(decoder);
  return Size{width, height};
}

void Coding<LocationCoordinate2D>::encode(const Encoder& encoder,
                                          const LocationCoordinate2D& value) {
  // Longitude goes first, then latitude, and decode reads them back in the same order.
  encodePair(encoder, value.longitude, value.latitude);
}

LocationCoordinate2D Coding<LocationCoordinate2D>::decode(const Decoder& decoder) {
  const auto [longitude, latitude] = decodePair(decoder);
  // Reordered into the struct's latitude-then-longitude field order.
  return LocationCoordinate2D{latitude, longitude};
}

void Coding<DateComponents>::encode(const Encoder& encoder, const DateComponents& value) {
  auto container = encoder.keyed();
  if (value.calendar) {
    container.encode("calendar", value.calendar->identifier);
    // firstWeekday is written only along with a calendar, and decode reads it only in that case.
    container.encodeIfPresent("firstWeekday", value.calendar->firstWeekday);
  }
  container.encodeIfPresent("weekday", value.weekday);
  container.encodeIfPresent("hour", value.hour);
  container.encodeIfPresent("minute", value.minute);
}

DateComponents Coding<DateComponents>::decode(const Decoder& decoder) {
  auto container = decoder.keyed();
  DateComponents components;
  if (auto identifier = container.decodeIfPresent<std::string>("calendar")) {
    // Only the Gregorian identifier decodes; any other is reported as corrupted data at the
    // calendar key.
    if (*identifier != Calendar::kGregorian) {
      container.decoderFor("calendar")
          .throwDataCorrupted("Unsupported calendar \"" + *identifier + "\".");
    }
    // A missing firstWeekday passes an empty optional to Calendar::gregorian.
    components.calendar = Calendar::gregorian(container.decodeIfPresent<int>("firstWeekday"));
  }
  // Only the calendar and these three fields are read, matching what encode writes; absent ones
  // stay empty.
  components.weekday = container.decodeIfPresent<int>("weekday");
  components.hour = container.decodeIfPresent<int>("hour");
  components.minute = container.decodeIfPresent<int>("minute");
  return components;
}

}  // namespace lumora::host
