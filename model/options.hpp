// The options of a core engine and of its requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/model/enums.hpp"
#include "lumora/model/geometry.hpp"

namespace lumora::search {

// Scheme and host of the web service when the engine options name none.
inline constexpr const char* kDefaultBaseUrl = "https://api.lumora.com";

struct EngineOptions {
  std::string accessToken;
  std::optional<std::string> baseUrl;
  std::optional<ApiType> apiType;
  std::optional<std::string> userAgent;  // telemetry is off without one
  std::optional<std::string> eventsUrl;
  // Why the base URL setting cannot be used when it holds no text at all;
  // every online request then fails with it, as for a refused `baseUrl`.
  std::optional<std::string> baseUrlRefusal = std::nullopt;
  bool operator==(const EngineOptions&) const = default;
};

struct SearchOptions {
  std::optional<Point> proximity;
  std::optional<Point> origin;
  std::optional<std::string> navProfile;
  std::optional<std::string> etaType;
  std::optional<LonLatBBox> bbox;
  std::optional<std::vector<std::string>> countries;
  std::optional<bool> fuzzyMatch;
  std::optional<std::vector<std::string>> language;
  std::optional<uint32_t> limit;
  std::optional<std::vector<QueryType>> types;
  bool ignoreUR = false;
  std::optional<double> urDistanceThreshold;
  std::optional<uint32_t> requestDebounce;  // milliseconds
  std::optional<std::vector<Point>> route;
  std::optional<std::string> sarType;
  std::optional<double> timeDeviation;
  std::optional<std::unordered_map<std::string, std::string>> addonAPI;
  bool operator==(const SearchOptions&) const = default;
};

// The request that a response answers.
struct RequestOptions {
  std::string query;
  std::string endpoint;
  SearchOptions options;
  bool proximityRewritten = false;
  bool originRewritten = false;
  std::string sessionID;
  bool operator==(const RequestOptions&) const = default;
};

struct ReverseGeoOptions {
  Point point;
  std::optional<ReverseMode> reverseMode;
  std::optional<std::vector<std::string>> countries;
  std::optional<std::vector<std::string>> language;
  std::optional<uint32_t> limit;
  std::optional<std::vector<QueryType>> types;
  bool operator==(const ReverseGeoOptions&) const = default;
};

struct CategoryOptions {
  std::string language;
  std::optional<uint32_t> limit;
  bool operator==(const CategoryOptions&) const = default;
};

}  // namespace lumora::search
