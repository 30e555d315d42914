// A place the user marked as a favorite: a plain value with the details of
// the result it came from, kept by the favorites provider and indexed by the
// core under its name, extra words and address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/records/shared_fields.hpp"
#include "lumora/api/values/dovu.hpp"
#include "lumora/api/values/indexable_record.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

// Getters read from the one Fields value behind fields_, and each setter replaces a single member
// inside fields_.change. Id, coordinate, server index, accuracy and searchRequest have no setter
// and stay as constructed.
class FavoriteRecord final : public SearchResult, public IndexableRecord {
 public:
  // Names the record type in the local provider: lower-cased with "s.bplist" appended, it gives
  // the record file name "favoriterecords.bplist".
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

  const std::string& id() const override { return fields_->id_; }
  const std::string& name() const override { return fields_->name_; }
  const OptionalText& matchingName() const override { return fields_->matchingName_; }
  // Returned by value; the member keeps the stored key's name, coordinateCodable.
  Coordinate coordinate() const override { return fields_->coordinateCodable_; }
  const std::optional<Address>& address() const override { return fields_->address_; }
  // Not a SearchResult override. It is set from the constructor's dovuIcon, a result's icon name,
  // setIcon or decoding.
  const std::optional<Dovu>& icon() const { return fields_->icon_; }
  std::optional<int64_t> serverIndex() const override { return fields_->serverIndex_; }
  std::optional<SearchResultAccuracy> accuracy() const override { return fields_->accuracy_; }
  // Independent of icon_: the constructors leave it empty, so only setIconName or decoding gives
  // it a value.
  const OptionalText& iconName() const override { return fields_->iconName_; }
  const OptionalTexts& categories() const override { return fields_->categories_; }
  const std::optional<std::vector<RoutablePoint>>& routablePoints() const override {
    return fields_->routablePoints_;
  }
  const SearchResultType& type() const override { return fields_->type_; }
  // toCoreUserRecord adds these words to the core's index words; the constructors leave them
  // empty.
  const std::optional<TextSet>& additionalTokens() const override {
    return fields_->additionalTokens_;
  }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const override {
    return fields_->estimatedTime_;
  }
  // Returned by value, unlike most getters here.
  SearchRequestOptions searchRequest() const override { return fields_->searchRequest_; }
  const std::optional<SearchResultMetadata>& metadata() const override {
    return fields_->metadata_;
  }
  // The medium-style address.
  const OptionalText& descriptionText() const override { return fields_->descriptionText_; }

  // Each setter changes one member, and only setAddress also touches the description.
  void setName(std::string name) {
    fields_.change([&](Fields& fields) { fields.name_ = std::move(name); });
  }
  void setMatchingName(OptionalText matchingName) {
    fields_.change([&](Fields& fields) { fields.matchingName_ = std::move(matchingName); });
  }
  // Defined out of line because it also recomputes descriptionText_.
  void setAddress(std::optional<Address> address);
  void setIcon(std::optional<Dovu> icon) {
    fields_.change([&](Fields& fields) { fields.icon_ = icon; });
  }
  void setIconName(OptionalText iconName) {
    fields_.change([&](Fields& fields) { fields.iconName_ = std::move(iconName); });
  }
  void setCategories(OptionalTexts categories) {
    fields_.change([&](Fields& fields) { fields.categories_ = std::move(categories); });
  }
  void setRoutablePoints(std::optional<std::vector<RoutablePoint>> points) {
    fields_.change([&](Fields& fields) { fields.routablePoints_ = std::move(points); });
  }
  void setType(SearchResultType type) {
    fields_.change([&](Fields& fields) { fields.type_ = std::move(type); });
  }
  void setAdditionalTokens(std::optional<TextSet> tokens) {
    fields_.change([&](Fields& fields) { fields.additionalTokens_ = std::move(tokens); });
  }
  void setEstimatedTime(std::optional<lumora::host::DurationMeasurement> time) {
    fields_.change([&](Fields& fields) { fields.estimatedTime_ = time; });
  }
  void setMetadata(std::optional<SearchResultMetadata> metadata) {
    fields_.change([&](Fields& fields) { fields.metadata_ = std::move(metadata); });
  }

  // One line per field, for the log.
  std::string dump() const;

  // Compares every stored member except the derived description.
  bool operator==(const FavoriteRecord& other) const;

 private:
  // Lets decoding fill members the constructor does not take.
  friend struct lumora::host::Coding<FavoriteRecord>;
  // Member order must match the positional initializer in the main constructor. Inserting or
  // moving a member shifts every later value into the wrong member.
  struct Fields {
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
    // Derived from address_ by mediumDescription; it has no setter and is not encoded.
    OptionalText descriptionText_;
  };
  SharedFields<Fields> fields_;
};

}  // namespace LumoraSearch

// Keyed encoding and decoding. Decoding reads each member under its name without the trailing
// underscore.
template <>
struct lumora::host::Coding<LumoraSearch::FavoriteRecord> {
  static void encode(const Encoder& encoder, const LumoraSearch::FavoriteRecord& value);
  static LumoraSearch::FavoriteRecord decode(const Decoder& decoder);
};
