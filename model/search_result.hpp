// A result or suggestion as the core delivers it, with its details.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/model/enums.hpp"
#include "lumora/model/geometry.hpp"

namespace lumora::search {

// Every part is optional. The telemetry address object writes only the parts that are set, under
// these same member names.
struct SearchAddress {
  std::optional<std::string> houseNumber;
  std::optional<std::string> street;
  std::optional<std::string> neighborhood;
  std::optional<std::string> locality;
  std::optional<std::string> postcode;
  std::optional<std::string> place;
  std::optional<std::string> district;
  std::optional<std::string> region;
  std::optional<std::string> country;
  bool operator==(const SearchAddress&) const = default;
};

// Equality compares both the coordinate and the name.
struct RoutablePoint {
  Point point;
  std::string name;
  bool operator==(const RoutablePoint&) const = default;
};

// Width and height default to 0 until set.
struct ImageInfo {
  std::string url;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ImageInfo&) const = default;
};

struct ParkingData {
  uint32_t capacity = 0;
  uint32_t forDisabilities = 0;
  bool operator==(const ParkingData&) const = default;
};

// All six members default to 0, and nothing here checks their ranges.
struct OpenPeriod {
  uint8_t openD = 0;
  uint8_t openH = 0;
  uint8_t openM = 0;
  uint8_t closedD = 0;
  uint8_t closedH = 0;
  uint8_t closedM = 0;
  bool operator==(const OpenPeriod&) const = default;
};

// A default value says AlwaysOpen with an empty period list.
struct OpenHours {
  OpenMode mode = OpenMode::AlwaysOpen;
  std::vector<OpenPeriod> periods;
  bool operator==(const OpenHours&) const = default;
};

struct ResultMetadata {
  std::optional<uint32_t> reviewCount;
  std::optional<std::string> phone;
  std::optional<std::string> website;
  std::optional<double> avRating;
  std::optional<std::string> description;
  std::optional<OpenHours> openHours;
  std::optional<std::vector<ImageInfo>> primaryPhoto;
  std::optional<std::vector<ImageInfo>> otherPhoto;
  std::optional<std::string> cpsJson;
  std::optional<ParkingData> parking;
  // An unordered map, so iteration order is unspecified. The defaulted equality still compares
  // contents regardless of order.
  std::unordered_map<std::string, std::string> data;
  bool operator==(const ResultMetadata&) const = default;
};

// The follow-up request that turns a suggestion into a result.
struct SuggestAction {
  std::string endpoint;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::vector<uint8_t>> body;  // present: the request is a POST
  bool multiRetrievable = false;
  bool operator==(const SuggestAction&) const = default;
};

// Telemetry reads the first entry of types, names and languages and the first address to describe
// a top result, and skips any of these that are empty. The order of these lists therefore matters.
struct SearchResult {
  // Always written into a telemetry result, even when empty.
  std::string id;
  std::vector<ResultType> types;
  std::vector<std::string> names;
  std::vector<std::string> languages;
  std::optional<std::vector<SearchAddress>> addresses;
  std::optional<std::string> descrAddress;
  std::optional<std::string> matchingName;
  std::optional<std::string> fullAddress;
  std::optional<double> distance;  // metres
  std::optional<double> eta;
  std::optional<Point> center;
  std::optional<ResultAccuracy> accuracy;
  std::optional<std::vector<RoutablePoint>> routablePoints;
  std::optional<std::vector<std::string>> categories;
  std::optional<std::string> icon;
  std::optional<ResultMetadata> metadata;
  std::optional<std::unordered_map<std::string, std::string>> externalIDs;
  std::optional<std::string> layer;
  std::optional<std::string> userRecordID;
  // Defaults to 0, not optional, so an unset priority cannot be told apart from an explicit 0.
  int32_t userRecordPriority = 0;
  std::optional<SuggestAction> action;
  std::optional<uint32_t> serverIndex;
  bool operator==(const SearchResult&) const = default;
};

// All three members are plain strings that default to empty text.
struct Category {
  std::string id;
  std::string icon;
  std::string name;
  bool operator==(const Category&) const = default;
};

}  // namespace lumora::search
