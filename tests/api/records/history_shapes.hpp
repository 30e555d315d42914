// History records shaped as search results give them, which the record
// tests and benchmarks save and read back: the fields of a search result,
// with opening hours that many records share or not, or without metadata.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumora/api/records/history_record.hpp"

namespace LumoraSearch::test {

inline Address berlinAddress(const std::string& houseNumber) {
  Address address;
  address.houseNumber = houseNumber;
  address.street = "Unter den Linden";
  address.postcode = "10117";
  address.place = "Berlin";
  address.region = "Berlin";
  address.country = "Germany";
  return address;
}

inline SearchResultMetadata cafeMetadata() {
  SearchResultMetadata metadata;
  metadata.data = {{"iso_3166_1", "DE"}, {"phone", "+49 30 1234567"}};
  metadata.phone = "+49 30 1234567";
  metadata.website = lumora::host::Url::fromString("https://example.com/cafe");
  metadata.reviewCount = 42;
  metadata.averageRating = 4.5;
  return metadata;
}

// A history entry with every field a search result gives it.
inline HistoryRecord historyRecord(size_t index, std::string id = {}, std::string name = {},
                                   std::optional<lumora::host::Date> timestamp = {}) {
  if (id.empty()) id = "poi." + std::to_string(index);
  if (name.empty()) name = "Caf\u00e9 " + std::to_string(index);
  const double shift = static_cast<double>(index % 1000) * 1e-4;
  return HistoryRecord(
      std::move(id), std::move(name), "Cafe", static_cast<int64_t>(index),
      SearchResultAccuracy::rooftop, Coordinate{52.52 + shift, 13.4 - shift},
      timestamp.value_or(
          lumora::host::Date::fromSecondsSince1970(1'765'000'000 + static_cast<int64_t>(index))),
      HistoryRecord::HistoryType::result, SearchResultType::POI(),
      berlinAddress(std::to_string(index)), cafeMetadata(),
      std::vector<std::string>{"cafe", "food"}, SearchRequestOptions("caf", Coordinate{52.5, 13.4}),
      std::vector<RoutablePoint>{{{52.521, 13.401}, "entrance"}});
}

enum class HistoryShape {
  // Categories and a metadata map, no opening hours.
  metadataMap,
  noMetadata,
  // Monday to Saturday, one period a day (8:00-19:00) or two (8:00-12:30
  // and 14:00-19:00), the same for every record.
  oneSharedPeriodADay,
  twoSharedPeriodsADay,
  // Two periods a day, of 25 schedules in turn.
  twentyFiveSchedules,
};
inline constexpr HistoryShape kHistoryShapes[] = {
    HistoryShape::metadataMap, HistoryShape::noMetadata, HistoryShape::oneSharedPeriodADay,
    HistoryShape::twoSharedPeriodsADay, HistoryShape::twentyFiveSchedules};

inline const char* shapeName(HistoryShape shape) {
  switch (shape) {
    case HistoryShape::metadataMap:
      return "metadata map";
    case HistoryShape::noMetadata:
      return "no metadata";
    case HistoryShape::oneSharedPeriodADay:
      return "one shared period a day";
    case HistoryShape::twoSharedPeriodsADay:
      return "two shared periods a day";
    case HistoryShape::twentyFiveSchedules:
      return "25 schedules";
  }
  return "";
}

// Monday to Saturday from `opens` (minutes after midnight) to 19:00, closed
// from 12:30 to 14:00 when `lunchBreak`.
inline OpenHours weeklySchedule(int opens, bool lunchBreak) {
  const auto at = [](int day, int minutes) {
    return lumora::host::DateComponents{lumora::host::Calendar::gregorian(), day, minutes / 60,
                                        minutes % 60};
  };
  std::vector<OpenPeriod> week;
  for (int day = 2; day <= 7; ++day) {
    if (lunchBreak) {
      week.push_back({at(day, opens), at(day, 12 * 60 + 30)});
      week.push_back({at(day, 14 * 60), at(day, 19 * 60)});
    } else {
      week.push_back({at(day, opens), at(day, 19 * 60)});
    }
  }
  return OpenHours::scheduled(std::move(week));
}

inline HistoryRecord shapedHistoryRecord(HistoryShape shape, size_t index) {
  HistoryRecord record = historyRecord(index);
  if (shape == HistoryShape::metadataMap) return record;
  if (shape == HistoryShape::noMetadata) {
    record.setMetadata(std::nullopt);
    return record;
  }
  SearchResultMetadata metadata = cafeMetadata();
  const bool shared = shape != HistoryShape::twentyFiveSchedules;
  metadata.openHours = weeklySchedule(8 * 60 + (shared ? 0 : static_cast<int>(index % 25)),
                                      shape != HistoryShape::oneSharedPeriodADay);
  record.setMetadata(std::move(metadata));
  return record;
}

}  // namespace LumoraSearch::test
