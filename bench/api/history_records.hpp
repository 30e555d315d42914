// History records at the lengths real search results give them, which the
// record benchmarks store and the record capacity of a file is measured with.
#pragma once

#include <string>
#include <vector>

#include "lumora/api/records/history_record.hpp"
#include "tests/api/records/history_shapes.hpp"

namespace benchdata {

// A history entry with the fields a search result gives it.
inline LumoraSearch::HistoryRecord historyRecord(size_t index) {
  return LumoraSearch::test::historyRecord(index);
}

// The same with every field filled: photos, opening hours, icon, estimated
// time, extra search words and the whole address.
inline LumoraSearch::HistoryRecord fullHistoryRecord(size_t index) {
  using namespace LumoraSearch;
  const std::string n = std::to_string(index);
  const double shift = static_cast<double>(index % 100'000) * 1e-5;
  Address address = test::berlinAddress(std::to_string(1 + index % 250));
  address.neighborhood = "Dorotheenstadt";
  address.locality = "Mitte";
  address.district = "Mitte";

  SearchResultMetadata metadata;
  metadata.data = {{"iso_3166_1", "DE"},
                   {"phone", "+49 30 2025" + n},
                   {"website", "https://cafe-" + n + ".example.com/"},
                   {"wheelchair_accessible", "true"}};
  const auto photo = [&](const char* size, double width) {
    return SizedImage{
        lumora::host::Url::fromString("https://images.example.com/poi/" + n + "/" + size + ".jpg"),
        {width, width * 0.75}};
  };
  metadata.primaryImage = Image({photo("thumb", 160), photo("large", 1024)});
  metadata.otherImages = std::vector<Image>{Image({photo("other", 640)})};
  metadata.phone = "+49 30 2025" + n;
  metadata.website = lumora::host::Url::fromString("https://cafe-" + n + ".example.com/");
  metadata.reviewCount = static_cast<int64_t>(index % 500);
  metadata.averageRating = 3.5 + static_cast<double>(index % 15) / 10;
  std::vector<OpenPeriod> week;
  for (int day = 2; day <= 7; ++day) {
    week.push_back({{lumora::host::Calendar::gregorian(), day, 8, 0},
                    {lumora::host::Calendar::gregorian(), day, 18, 30}});
  }
  metadata.openHours = OpenHours::scheduled(std::move(week));

  HistoryRecord record(
      "poi." + n + ".dXJuOm1ieHBvaTo", "Caf\u00e9 Einstein " + n, "Caf\u00e9 Einstein",
      static_cast<int64_t>(index % 10), SearchResultAccuracy::rooftop,
      Coordinate{52.517 + shift, 13.389 - shift},
      lumora::host::Date::fromSecondsSince1970(1'765'000'000 + static_cast<int64_t>(index) * 61),
      HistoryRecord::HistoryType::result, SearchResultType::POI(), address, metadata,
      std::vector<std::string>{"cafe", "food and drink", "coffee"},
      SearchRequestOptions("cafe einstein", Coordinate{52.52, 13.405}),
      std::vector<RoutablePoint>{{{52.5171 + shift, 13.3891 - shift}, "main entrance"}});
  record.setIconName("restaurant");
  record.setEstimatedTime(
      lumora::host::DurationMeasurement::seconds(static_cast<double>(60 + index % 1800)));
  record.setAdditionalTokens(TextSet{"einstein", "kaffee"});
  return record;
}

}  // namespace benchdata
