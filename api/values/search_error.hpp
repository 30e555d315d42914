// The public error of searches, retrieval, resolution, reverse geocoding,
// provider registration and feedback, with fixed codes and texts, seen by
// the application as a platform error in one replaceable domain.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "lumora/api/values/indexable_data_provider.hpp"
#include "lumora/api/values/reverse_geocoding_options.hpp"
#include "lumora/platform/host/platform_error.hpp"

namespace LumoraSearch {

class SearchResultSuggestion;

inline constexpr const char* lumoraSearchErrorDomain = "LumoraSearchErrorDomain";

class SearchError {
 public:
  using Reason = lumora::host::PlatformError;

  struct Generic {
    long code;
    std::string domain;
    std::string message;
  };
  struct SearchRequestFailed {
    Reason reason;
  };
  struct CategorySearchRequestFailed {
    Reason reason;
  };
  struct FailedToRegisterDataProvider {
    Reason reason;
    std::shared_ptr<const IndexableDataProvider> dataProvider;
  };
  struct InternalSearchRequestError {
    std::string message;
  };
  struct ResultResolutionFailed {
    std::shared_ptr<const SearchResultSuggestion> suggestion;
  };
  struct DataResolverNotFound {
    std::shared_ptr<const SearchResultSuggestion> suggestion;
  };
  struct ReverseGeocodingFailed {
    Reason reason;
    ReverseGeocodingOptions options;
  };
  struct IncorrectEventTemplate {};
  struct IncorrectSearchResultForFeedback {};
  struct ResponseProcessingFailed {};
  struct SearchRequestCancelled {};

  using Case = std::variant<Generic, SearchRequestFailed, CategorySearchRequestFailed,
                            FailedToRegisterDataProvider, InternalSearchRequestError,
                            ResultResolutionFailed, DataResolverNotFound, ReverseGeocodingFailed,
                            IncorrectEventTemplate, IncorrectSearchResultForFeedback,
                            ResponseProcessingFailed, SearchRequestCancelled>;

  template <typename C>
  requires std::is_constructible_v<Case, C> SearchError(C value) : case_(std::move(value)) {}
  // What an empty result-or-error value holds.
  SearchError() : case_(ResponseProcessingFailed{}) {}
  const Case& value() const { return case_; }

  // The domain of every error; starts as "LumoraSearchErrorDomain".
  static std::string errorDomain();
  static void setErrorDomain(std::string domain);

  long errorCode() const;
  // NSLocalizedDescription and NSLocalizedFailureReason, both always there.
  std::map<std::string, std::string> errorUserInfo() const;
  lumora::host::PlatformError toPlatformError() const;

  // Equal when their platform errors are.
  bool operator==(const SearchError& other) const {
    return toPlatformError() == other.toPlatformError();
  }

 private:
  Case case_;
};

// A failed tile-region operation; its description is the message.
struct TileRegionError {
  enum class Case { canceled, doesNotExist, tilesetDescriptor, diskFull, other, tileCountExceeded };
  Case kind;
  std::string message;

  const std::string& errorDescription() const { return message; }
  bool operator==(const TileRegionError&) const = default;
};

struct AddOfflineRegionError {
  std::string addOfflineRegionFailure;
};

}  // namespace LumoraSearch
