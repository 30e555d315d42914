// One entry of the application's search history: a result as the
// application keeps it, with a history kind and a timestamp; kept by the
// history provider and indexed by the core under its name and address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/records/shared_fields.hpp"
#include "lumora/api/values/indexable_record.hpp"
#include "lumora/api/values/search_suggestion.hpp"
#include "lumora/platform/host/date.hpp"

namespace LumoraSearch {

// Getters read the one Fields value behind fields_. Only icon name, estimated time, metadata,
// address, extra words, categories and routable points have setters; the rest stay as constructed
// or decoded.
class HistoryRecord final : public SearchResult, public IndexableRecord {
 public:
  // Lower-cased with "s.bplist" appended, it gives the local provider's file name
  // "historyrecords.bplist".
  static constexpr const char* kTypeName = "HistoryRecord";
  // Every constructed record starts with this icon name; decoding then puts the stored one, or
  // none, in its place.
  static constexpr const char* kDefaultIconName = "history icon";

  // The integers are what encoding stores, so renumbering a kind changes how existing stored
  // records read.
  enum class HistoryType : int { result = 0, query = 1, category = 2 };
  // Nothing for integers other than 0, 1 and 2.
  static std::optional<HistoryType> historyTypeFromRawValue(int64_t rawValue);
  // Gives 0, 1 or 2, the inverse of historyTypeFromRawValue.
  static int rawValue(HistoryType type) { return static_cast<int>(type); }

  // Takes no icon name, estimated time or extra words. The icon name starts as kDefaultIconName
  // and the other two start empty.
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

  const OptionalText& iconName() const override { return fields_->iconName_; }
  const std::string& id() const override { return fields_->id_; }
  const std::string& name() const override { return fields_->name_; }
  std::optional<int64_t> serverIndex() const override { return fields_->serverIndex_; }
  std::optional<SearchResultAccuracy> accuracy() const override { return fields_->accuracy_; }
  const OptionalText& matchingName() const override { return fields_->matchingName_; }
  Coordinate coordinate() const override { return fields_->coordinateCodable_; }
  // Not part of SearchResult, yet compared, hashed and encoded like the other members.
  lumora::host::Date timestamp() const { return fields_->timestamp_; }
  // Always one of the three kinds, since decoding rejects other integers.
  HistoryType historyType() const { return fields_->historyType_; }
  const SearchResultType& type() const override { return fields_->type_; }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const override {
    return fields_->estimatedTime_;
  }
  const std::optional<SearchResultMetadata>& metadata() const override {
    return fields_->metadata_;
  }
  const std::optional<Address>& address() const override { return fields_->address_; }
  const std::optional<TextSet>& additionalTokens() const override {
    return fields_->additionalTokens_;
  }
  const OptionalTexts& categories() const override { return fields_->categories_; }
  SearchRequestOptions searchRequest() const override { return fields_->searchRequest_; }
  const std::optional<std::vector<RoutablePoint>>& routablePoints() const override {
    return fields_->routablePoints_;
  }
  // The medium-style address.
  const OptionalText& descriptionText() const override { return fields_->descriptionText_; }

  // Passing nothing clears the default icon name as well.
  void setIconName(OptionalText iconName) {
    fields_.change([&](Fields& fields) { fields.iconName_ = std::move(iconName); });
  }
  void setEstimatedTime(std::optional<lumora::host::DurationMeasurement> time) {
    fields_.change([&](Fields& fields) { fields.estimatedTime_ = time; });
  }
  void setMetadata(std::optional<SearchResultMetadata> metadata) {
    fields_.change([&](Fields& fields) { fields.metadata_ = std::move(metadata); });
  }
  // Defined out of line because it also recomputes descriptionText_.
  void setAddress(std::optional<Address> address);
  void setAdditionalTokens(std::optional<TextSet> tokens) {
    fields_.change([&](Fields& fields) { fields.additionalTokens_ = std::move(tokens); });
  }
  void setCategories(OptionalTexts categories) {
    fields_.change([&](Fields& fields) { fields.categories_ = std::move(categories); });
  }
  void setRoutablePoints(std::optional<std::vector<RoutablePoint>> points) {
    fields_.change([&](Fields& fields) { fields.routablePoints_ = std::move(points); });
  }

  // One line per field, for the log.
  std::string dump() const;

  // Compares every stored member except the derived description.
  bool operator==(const HistoryRecord& other) const;

 private:
  // Lets decoding fill members the constructor does not take.
  friend struct lumora::host::Coding<HistoryRecord>;
  // Member order must match the positional initializer in the main constructor. Inserting or
  // moving a member shifts each later value into the wrong member.
  struct Fields {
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
    // Derived from address_ by mediumDescription; it has no setter and is never encoded.
    OptionalText descriptionText_;
  };
  SharedFields<Fields> fields_;
};

}  // namespace LumoraSearch

// Keyed encoding and decoding, with each member under its name without the trailing underscore and
// the kind stored as an integer.
template <>
struct lumora::host::Coding<LumoraSearch::HistoryRecord> {
  static void encode(const Encoder& encoder, const LumoraSearch::HistoryRecord& value);
  static LumoraSearch::HistoryRecord decode(const Decoder& decoder);
};

// Hashes the members operator== compares, so records can key unordered containers.
template <>
struct std::hash<LumoraSearch::HistoryRecord> {
  size_t operator()(const LumoraSearch::HistoryRecord& record) const;
};
