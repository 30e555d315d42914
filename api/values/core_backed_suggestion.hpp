// The suggestions and results made from core answers: one common part that
// every kind fills the same way, and the five kinds the dispatch picks from.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lumora/api/values/core_search_result_response.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

inline constexpr const char* kServerDataProvider = "LumoraServerAPIDataProvider";
inline constexpr const char* kHistoryLayer = "com.lumora.search.localProvider.HistoryRecord";
inline constexpr const char* kFavoritesLayer = "com.lumora.search.localProvider.FavoriteRecord";

// The fields every kind takes from the core result in the same way.
struct SuggestionFields {
  CoreSearchResultResponse originalResponse;
  std::string id;
  std::string name;
  std::optional<Address> address;
  OptionalText descriptionText;
  OptionalText iconName;
  std::optional<int64_t> serverIndex;
  OptionalTexts categories;
  std::optional<double> distance;
  bool batchResolveSupported = false;

  // Nothing when the core result has no name.
  static std::optional<SuggestionFields> from(CoreSearchResultResponse original);
};

class CoreBackedSuggestion : public virtual SearchSuggestion, public CoreResponseProvider {
 public:
  const std::string& id() const override { return fields_.id; }
  const std::string& name() const override { return fields_.name; }
  std::optional<int64_t> serverIndex() const override { return fields_.serverIndex; }
  const OptionalText& descriptionText() const override { return fields_.descriptionText; }
  const OptionalTexts& categories() const override { return fields_.categories; }
  const std::optional<Address>& address() const override { return fields_.address; }
  const OptionalText& iconName() const override { return fields_.iconName; }
  SearchSuggestType suggestionType() const override { return suggestionType_; }
  SearchRequestOptions searchRequest() const override { return coreSearchRequest(); }
  std::optional<double> distance() const override { return fields_.distance; }
  bool batchResolveSupported() const override { return fields_.batchResolveSupported; }
  const CoreSearchResultResponse& originalResponse() const override {
    return fields_.originalResponse;
  }

 protected:
  CoreBackedSuggestion(SuggestionFields fields, SearchSuggestType type)
      : fields_(std::move(fields)), suggestionType_(std::move(type)) {}

  SuggestionFields fields_;
  SearchSuggestType suggestionType_;
};

// A server result with a center: a result suggestion and a resolved result.
class ServerSearchResult final : public CoreBackedSuggestion,
                                 public SearchResultSuggestion,
                                 public SearchResult {
 public:
  // Nothing without a center or when the types give no result type.
  static std::shared_ptr<ServerSearchResult> make(CoreSearchResultResponse original);

  const std::string& id() const override { return fields_.id; }
  const std::string& name() const override { return fields_.name; }
  const OptionalText& iconName() const override { return fields_.iconName; }
  std::optional<int64_t> serverIndex() const override { return fields_.serverIndex; }
  const std::optional<Address>& address() const override { return fields_.address; }
  const OptionalText& descriptionText() const override { return fields_.descriptionText; }
  const OptionalTexts& categories() const override { return fields_.categories; }
  SearchRequestOptions searchRequest() const override { return coreSearchRequest(); }
  const std::string& dataLayerIdentifier() const override { return dataLayerIdentifier_; }
  std::optional<SearchResultAccuracy> accuracy() const override { return accuracy_; }
  const SearchResultType& type() const override { return type_; }
  Coordinate coordinate() const override { return coordinate_; }
  const OptionalText& matchingName() const override { return matchingName_; }
  const std::optional<std::vector<RoutablePoint>>& routablePoints() const override {
    return routablePoints_;
  }
  const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const override {
    return estimatedTime_;
  }
  const std::optional<SearchResultMetadata>& metadata() const override { return metadata_; }

 private:
  ServerSearchResult(SuggestionFields fields, SearchResultType type, Coordinate coordinate);

  std::string dataLayerIdentifier_ = kServerDataProvider;
  SearchResultType type_;
  Coordinate coordinate_;
  OptionalText matchingName_;
  std::optional<SearchResultAccuracy> accuracy_;
  std::optional<std::vector<RoutablePoint>> routablePoints_;
  std::optional<lumora::host::DurationMeasurement> estimatedTime_;
  std::optional<SearchResultMetadata> metadata_;
};

// A server suggestion without a center, resolved by retrieving it.
class SearchResultSuggestionImpl final : public CoreBackedSuggestion,
                                         public SearchResultSuggestion {
 public:
  // Nothing with a center, or unless the types are all address kinds,
  // exactly [Query] or exactly [Poi].
  static std::shared_ptr<SearchResultSuggestionImpl> make(CoreSearchResultResponse original);
  const std::string& dataLayerIdentifier() const override { return dataLayerIdentifier_; }

 private:
  using CoreBackedSuggestion::CoreBackedSuggestion;
  std::string dataLayerIdentifier_ = kServerDataProvider;
};

class SearchCategorySuggestionImpl final : public CoreBackedSuggestion,
                                           public SearchCategorySuggestion {
 public:
  // Nothing unless the types are exactly [Category]; never an icon.
  static std::shared_ptr<SearchCategorySuggestionImpl> make(CoreSearchResultResponse original);

 private:
  using CoreBackedSuggestion::CoreBackedSuggestion;
};

class SearchQuerySuggestionImpl final : public CoreBackedSuggestion, public SearchQuerySuggestion {
 public:
  // Nothing unless the types are exactly [Query]; never an icon or index.
  static std::shared_ptr<SearchQuerySuggestionImpl> make(CoreSearchResultResponse original);

 private:
  using CoreBackedSuggestion::CoreBackedSuggestion;
};

// A record of a user-records layer; its provider resolves it.
class ExternalRecordPlaceholder final : public CoreBackedSuggestion, public SearchResultSuggestion {
 public:
  // Nothing without a layer or unless the types are exactly [UserRecord].
  static std::shared_ptr<ExternalRecordPlaceholder> make(CoreSearchResultResponse original);
  const std::string& dataLayerIdentifier() const override { return dataLayerIdentifier_; }

 private:
  ExternalRecordPlaceholder(SuggestionFields fields, std::string layer)
      : CoreBackedSuggestion(std::move(fields), SearchSuggestType::POI()),
        dataLayerIdentifier_(std::move(layer)) {}
  std::string dataLayerIdentifier_;
};

}  // namespace LumoraSearch
