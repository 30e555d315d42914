// One entry of the application's search history: a result as the
// application keeps it, with a history kind and a timestamp; kept by the
// history provider and indexed by the core under its name and address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/indexable_record.hpp"
#include "lumora/api/values/search_suggestion.hpp"
#include "lumora/platform/host/date.hpp"

namespace LumoraSearch {

class HistoryRecord final : public SearchResult, public IndexableRecord {
 public:
  static constexpr const char* kTypeName = "HistoryRecord";
  static constexpr const char* kDefaultIconName = "history icon";

  enum class HistoryType : int { result = 0, query = 1, category = 2 };
  // Nothing for integers other than 0, 1 and 2.
  static std::optional<HistoryType> historyTypeFromRawValue(int64_t rawValue);
  static int rawValue(HistoryType type) { return static_cast<int>(type); }

  HistoryRecord(std::string id, std::string name, OptionalText matchingName,
                std::optional<int64_t> serverIndex, std::optional<SearchResultAccuracy> accuracy,
                Coordinate coordinate, lumora::host::Date timestamp, HistoryType historyType,
                SearchResultType type, std::optional<Address> address,
                std::optional<SearchResultMetadata> metadata, OptionalTexts categories,
                SearchRequestOptions searchRequest,
                std::optional<std::vector<RoutablePoint>> routablePoints);
  // Copies the result's members but not its icon name, estimated time,
  // description or placemark.
  HistoryRecord(HistoryType historyType, const SearchResult& searchResult,
                lumora::host::Date timestamp);

  const OptionalText& iconName() const override { return iconName_; }
  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  std::optional<int64_t> serverIndex() const override { return serverIndex_; }
  std::optional<SearchResultAccuracy> accuracy() const override { return accuracy_; }
  const OptionalText& matchingName() const override { return matchingName_; }
  Coordinate coordinate() const override { return coordinateCodable_; }
  lumora::host::Date timestamp() const { return timestamp_; }
  HistoryType historyType() const { return historyType_; }
  const SearchResultType& type() const override { return type_; }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const override {
    return estimatedTime_;
  }
  const std::optional<SearchResultMetadata>& metadata() const override { return metadata_; }
  const std::optional<Address>& address() const override { return address_; }
  const std::optional<TextSet>& additionalTokens() const override { return additionalTokens_; }
  const OptionalTexts& categories() const override { return categories_; }
  SearchRequestOptions searchRequest() const override { return searchRequest_; }
  const std::optional<std::vector<RoutablePoint>>& routablePoints() const override {
    return routablePoints_;
  }
  // The medium-style address.
  const OptionalText& descriptionText() const override { return descriptionText_; }

  void setIconName(OptionalText iconName) { iconName_ = std::move(iconName); }
  void setEstimatedTime(std::optional<lumora::host::DurationMeasurement> time) {
    estimatedTime_ = time;
  }
  void setMetadata(std::optional<SearchResultMetadata> metadata) {
    metadata_ = std::move(metadata);
  }
  void setAddress(std::optional<Address> address);
  void setAdditionalTokens(std::optional<TextSet> tokens) { additionalTokens_ = std::move(tokens); }
  void setCategories(OptionalTexts categories) { categories_ = std::move(categories); }
  void setRoutablePoints(std::optional<std::vector<RoutablePoint>> points) {
    routablePoints_ = std::move(points);
  }

  // One line per field, for the log.
  std::string dump() const;

  bool operator==(const HistoryRecord& other) const;

 private:
  OptionalText iconName_;
  std::string id_;
  std::string name_;
  std::optional<int64_t> serverIndex_;
  std::optional<SearchResultAccuracy> accuracy_;
  OptionalText matchingName_;
  Coordinate coordinateCodable_;
  lumora::host::Date timestamp_;
  HistoryType historyType_;
  SearchResultType type_;
  std::optional<lumora::host::DurationMeasurement> estimatedTime_;
  std::optional<SearchResultMetadata> metadata_;
  std::optional<Address> address_;
  std::optional<TextSet> additionalTokens_;
  OptionalTexts categories_;
  SearchRequestOptions searchRequest_;
  std::optional<std::vector<RoutablePoint>> routablePoints_;
  OptionalText descriptionText_;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::HistoryRecord> {
  static void encode(const Encoder& encoder, const LumoraSearch::HistoryRecord& value);
  static LumoraSearch::HistoryRecord decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::HistoryRecord> {
  size_t operator()(const LumoraSearch::HistoryRecord& record) const;
};
