// A place the user marked as a favorite: a plain value with the details of
// the result it came from, kept by the favorites provider and indexed by the
// core under its name, extra words and address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/dovu.hpp"
#include "lumora/api/values/indexable_record.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

class FavoriteRecord final : public SearchResult, public IndexableRecord {
 public:
  static constexpr const char* kTypeName = "FavoriteRecord";

  // An absent id becomes a new UUID text (upper-case hexadecimal digits).
  FavoriteRecord(std::optional<std::string> id, std::string name, OptionalText matchingName,
                 Coordinate coordinate, std::optional<Address> address,
                 std::optional<Dovu> dovuIcon, std::optional<int64_t> serverIndex,
                 std::optional<SearchResultAccuracy> accuracy, OptionalTexts categories,
                 std::optional<std::vector<RoutablePoint>> routablePoints,
                 SearchResultType resultType, SearchRequestOptions searchRequest,
                 std::optional<SearchResultMetadata> metadata);
  // The result's own id and name are not used; `icon` is the Dovu icon
  // named exactly by the result's icon name.
  FavoriteRecord(std::optional<std::string> id, std::string name, const SearchResult& searchResult);

  const std::string& id() const override { return id_; }
  const std::string& name() const override { return name_; }
  const OptionalText& matchingName() const override { return matchingName_; }
  Coordinate coordinate() const override { return coordinateCodable_; }
  const std::optional<Address>& address() const override { return address_; }
  const std::optional<Dovu>& icon() const { return icon_; }
  std::optional<int64_t> serverIndex() const override { return serverIndex_; }
  std::optional<SearchResultAccuracy> accuracy() const override { return accuracy_; }
  const OptionalText& iconName() const override { return iconName_; }
  const OptionalTexts& categories() const override { return categories_; }
  const std::optional<std::vector<RoutablePoint>>& routablePoints() const override {
    return routablePoints_;
  }
  const SearchResultType& type() const override { return type_; }
  const std::optional<TextSet>& additionalTokens() const override { return additionalTokens_; }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const override {
    return estimatedTime_;
  }
  SearchRequestOptions searchRequest() const override { return searchRequest_; }
  const std::optional<SearchResultMetadata>& metadata() const override { return metadata_; }
  // The medium-style address.
  const OptionalText& descriptionText() const override { return descriptionText_; }

  void setName(std::string name) { name_ = std::move(name); }
  void setMatchingName(OptionalText matchingName) { matchingName_ = std::move(matchingName); }
  void setAddress(std::optional<Address> address);
  void setIcon(std::optional<Dovu> icon) { icon_ = icon; }
  void setIconName(OptionalText iconName) { iconName_ = std::move(iconName); }
  void setCategories(OptionalTexts categories) { categories_ = std::move(categories); }
  void setRoutablePoints(std::optional<std::vector<RoutablePoint>> points) {
    routablePoints_ = std::move(points);
  }
  void setType(SearchResultType type) { type_ = std::move(type); }
  void setAdditionalTokens(std::optional<TextSet> tokens) { additionalTokens_ = std::move(tokens); }
  void setEstimatedTime(std::optional<lumora::host::DurationMeasurement> time) {
    estimatedTime_ = time;
  }
  void setMetadata(std::optional<SearchResultMetadata> metadata) {
    metadata_ = std::move(metadata);
  }

  // One line per field, for the log.
  std::string dump() const;

  bool operator==(const FavoriteRecord& other) const;

 private:
  std::string id_;
  std::string name_;
  OptionalText matchingName_;
  Coordinate coordinateCodable_;
  std::optional<Address> address_;
  std::optional<Dovu> icon_;
  std::optional<int64_t> serverIndex_;
  std::optional<SearchResultAccuracy> accuracy_;
  OptionalText iconName_;
  OptionalTexts categories_;
  std::optional<std::vector<RoutablePoint>> routablePoints_;
  SearchResultType type_;
  std::optional<TextSet> additionalTokens_;
  std::optional<lumora::host::DurationMeasurement> estimatedTime_;
  SearchRequestOptions searchRequest_;
  std::optional<SearchResultMetadata> metadata_;
  OptionalText descriptionText_;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::FavoriteRecord> {
  static void encode(const Encoder& encoder, const LumoraSearch::FavoriteRecord& value);
  static LumoraSearch::FavoriteRecord decode(const Decoder& decoder);
};
