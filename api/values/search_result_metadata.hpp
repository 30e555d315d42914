// What the service tells about a place beyond its name and address: every
// attribute as text, photos, phone, website, reviews and opening hours.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumora/api/values/image.hpp"
#include "lumora/api/values/open_hours.hpp"
#include "lumora/model/search_result.hpp"

namespace LumoraSearch {

struct SearchResultMetadata {
  std::unordered_map<std::string, std::string> data;
  std::optional<Image> primaryImage;
  std::optional<std::vector<Image>> otherImages;
  std::optional<std::string> phone;
  std::optional<lumora::host::Url> website;
  std::optional<int64_t> reviewCount;
  std::optional<double> averageRating;
  std::optional<OpenHours> openHours;

  // Never fails: an invalid website is absent, an unknown opening mode gives
  // absent opening hours; every other photo becomes one image.
  static SearchResultMetadata fromCore(const lumora::search::ResultMetadata& core);

  // The text stored under `name` in `data`.
  std::optional<std::string> operator[](const std::string& name) const;

  bool operator==(const SearchResultMetadata& other) const;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::SearchResultMetadata> {
  static void encode(const Encoder& encoder, const LumoraSearch::SearchResultMetadata& value);
  static LumoraSearch::SearchResultMetadata decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::SearchResultMetadata> {
  size_t operator()(const LumoraSearch::SearchResultMetadata& metadata) const;
};
