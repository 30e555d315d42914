// The public interfaces of what engines deliver: a suggestion, its result,
// category and query refinements, and a resolved result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/routable_point.hpp"
#include "lumora/api/values/search_request_options.hpp"
#include "lumora/api/values/search_result_accuracy.hpp"
#include "lumora/api/values/search_result_metadata.hpp"
#include "lumora/api/values/search_result_type.hpp"
#include "lumora/api/values/search_suggest_type.hpp"
#include "lumora/platform/host/duration_measurement.hpp"
#include "lumora/platform/host/placemark.hpp"

namespace LumoraSearch {

using OptionalTexts = std::optional<std::vector<std::string>>;

// An abstract view of one suggestion from an engine; SearchResponse::makeSuggestion chooses which
// implementation backs it from the core result's types.
class SearchSuggestion {
 public:
  virtual ~SearchSuggestion() = default;
  virtual const std::string& id() const = 0;
  virtual const std::string& name() const = 0;
  virtual std::optional<int64_t> serverIndex() const = 0;
  virtual const OptionalText& descriptionText() const = 0;
  virtual const OptionalTexts& categories() const = 0;
  virtual const std::optional<Address>& address() const = 0;
  virtual const OptionalText& iconName() const = 0;
  virtual SearchSuggestType suggestionType() const = 0;
  // Returned by value, so each call hands out its own options pair.
  virtual SearchRequestOptions searchRequest() const = 0;
  virtual std::optional<double> distance() const = 0;
  virtual bool batchResolveSupported() const = 0;
};

// A suggestion that a data layer resolves into a full result.
class SearchResultSuggestion : public virtual SearchSuggestion {
 public:
  virtual const std::string& dataLayerIdentifier() const = 0;
};

// Selecting these retrieves a new suggestion list.
class SearchCategorySuggestion : public virtual SearchSuggestion {};
// Adds no members; the type alone marks the case. Virtual inheritance keeps a single
// SearchSuggestion base when an implementation derives from several of these interfaces.
class SearchQuerySuggestion : public virtual SearchSuggestion {};

// An abstract view of a resolved result; the response dispatch collects ServerSearchResult values
// through this interface.
class SearchResult {
 public:
  virtual ~SearchResult() = default;
  virtual const std::string& id() const = 0;
  virtual const std::string& name() const = 0;
  virtual const OptionalText& iconName() const = 0;
  virtual std::optional<int64_t> serverIndex() const = 0;
  virtual std::optional<SearchResultAccuracy> accuracy() const = 0;
  // The result's type; its suggestType gives the matching suggestion case.
  virtual const SearchResultType& type() const = 0;
  // Returned by value; the default placemark below is built from it.
  virtual Coordinate coordinate() const = 0;
  virtual const OptionalText& matchingName() const = 0;
  virtual const std::optional<Address>& address() const = 0;
  virtual const OptionalText& descriptionText() const = 0;
  virtual const OptionalTexts& categories() const = 0;
  // Discover::Result::fromSearchResult reads this and sets routable points only when it is
  // present.
  virtual const std::optional<std::vector<RoutablePoint>>& routablePoints() const = 0;
  virtual SearchRequestOptions searchRequest() const = 0;
  // A new placemark of the coordinate alone.
  virtual lumora::host::Placemark placemark() const {
    return lumora::host::Placemark{coordinate()};
  }
  virtual const std::optional<lumora::host::DurationMeasurement>& estimatedTime() const = 0;
  virtual const std::optional<SearchResultMetadata>& metadata() const = 0;
};

}  // namespace LumoraSearch
