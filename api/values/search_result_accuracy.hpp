// How exact a result's position is. Text and stored form: the case name.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "lumora/model/enums.hpp"
#include "lumora/platform/host/standard_coding.hpp"

namespace LumoraSearch {

enum class SearchResultAccuracy {
  approximate,
  interpolated,
  intersection,
  parcel,
  point,
  rooftop,
  street
};

inline constexpr std::array<std::string_view, 7> kSearchResultAccuracyRawValues = {
    "approximate", "interpolated", "intersection", "parcel", "point", "rooftop", "street"};

std::string_view rawValue(SearchResultAccuracy accuracy);
std::optional<SearchResultAccuracy> searchResultAccuracyFromRawValue(std::string_view text);
// By meaning: core 0 point .. 6 street; nothing for any other number.
std::optional<SearchResultAccuracy> searchResultAccuracyFromCore(
    lumora::search::ResultAccuracy accuracy);

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::SearchResultAccuracy> {
  static void encode(const Encoder& encoder, LumoraSearch::SearchResultAccuracy value);
  static LumoraSearch::SearchResultAccuracy decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::SearchResultAccuracy> {
  size_t operator()(LumoraSearch::SearchResultAccuracy accuracy) const {
    return std::hash<std::string_view>{}(LumoraSearch::rawValue(accuracy));
  }
};
