// The public description of a reverse-geocoding query, converted for the
// core as the caller built it (no per-API adjustment).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/coordinate.hpp"
#include "lumora/api/values/search_query_type.hpp"
#include "lumora/model/options.hpp"

namespace LumoraSearch {

struct ReverseGeocodingOptions {
  enum class Mode { distance = 0, score = 1 };

  Coordinate point;
  std::optional<Mode> mode;
  std::optional<int64_t> limit;
  std::optional<std::vector<SearchQueryType>> types;
  std::optional<std::vector<std::string>> countries;
  std::vector<std::string> languages;

  // Absent languages become the default language list.
  explicit ReverseGeocodingOptions(
      Coordinate point, std::optional<Mode> mode = std::nullopt,
      std::optional<int64_t> limit = std::nullopt,
      std::optional<std::vector<SearchQueryType>> types = std::nullopt,
      std::optional<std::vector<std::string>> countries = std::nullopt,
      std::optional<std::vector<std::string>> languages = std::nullopt);

  static std::optional<Mode> modeFromRawValue(int64_t rawValue);

  // A negative limit is absent (with a warning), a larger one 2^32-1.
  lumora::search::ReverseGeoOptions toCore() const;
};

}  // namespace LumoraSearch
