// The record shape that the property-list fuzzer decodes into: keyed,
// unkeyed and optional fields and every platform value with a stored form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/host/platform_value_coding.hpp"

namespace lumora::host::fuzz {

// Keys match the Coding below one to one. Optionals are written only when present and read with
// decodeIfPresent. id, coordinate and hours are read with decode, so an input must carry them.
struct FuzzRecord {
  std::string id;
  LocationCoordinate2D coordinate;
  std::optional<Date> created;
  std::optional<DurationMeasurement> estimatedTime;
  std::optional<Url> website;
  std::optional<Size> size;
  std::vector<DateComponents> hours;
  // A map inside an optional, so the absent case and the empty-map case can both round-trip.
  std::optional<std::map<std::string, std::string>> externalIds;
  std::optional<int64_t> serverIndex;
  std::optional<bool> favorite;
};

}  // namespace lumora::host::fuzz

namespace lumora::host {

template <>
struct Coding<fuzz::FuzzRecord> {
  // The encoding order has no effect on reading, because decode looks up every field by key.
  static void encode(const Encoder& encoder, const fuzz::FuzzRecord& value) {
    auto keyed = encoder.keyed();
    keyed.encode("id", value.id);
    keyed.encode("coordinate", value.coordinate);
    keyed.encodeIfPresent("created", value.created);
    keyed.encodeIfPresent("estimatedTime", value.estimatedTime);
    keyed.encodeIfPresent("website", value.website);
    keyed.encodeIfPresent("size", value.size);
    // Written even when empty, so an empty vector stays an empty list rather than becoming absent.
    keyed.encode("hours", value.hours);
    keyed.encodeIfPresent("externalIds", value.externalIds);
    keyed.encodeIfPresent("serverIndex", value.serverIndex);
    keyed.encodeIfPresent("favorite", value.favorite);
  }
  // Starts from a default record and fills it field by field; the key names must match encode
  // exactly.
  static fuzz::FuzzRecord decode(const Decoder& decoder) {
    auto keyed = decoder.keyed();
    fuzz::FuzzRecord record;
    record.id = keyed.decode<std::string>("id");
    record.coordinate = keyed.decode<LocationCoordinate2D>("coordinate");
    record.created = keyed.decodeIfPresent<Date>("created");
    record.estimatedTime = keyed.decodeIfPresent<DurationMeasurement>("estimatedTime");
    record.website = keyed.decodeIfPresent<Url>("website");
    record.size = keyed.decodeIfPresent<Size>("size");
    record.hours = keyed.decode<std::vector<DateComponents>>("hours");
    record.externalIds = keyed.decodeIfPresent<std::map<std::string, std::string>>("externalIds");
    record.serverIndex = keyed.decodeIfPresent<int64_t>("serverIndex");
    record.favorite = keyed.decodeIfPresent<bool>("favorite");
    return record;
  }
};

}  // namespace lumora::host
