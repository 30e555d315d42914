// The query parameters (and, for a route, the JSON body) of the service's
// requests, built from search options. Values that hold only URL-safe
// characters are written as they are; any other byte is percent-encoded so
// no value can add or override a parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/model/enums.hpp"
#include "lumora/model/options.hpp"

namespace lumora::search {

class RequestBuilder {
 public:
  // Forward and category searches.
  RequestBuilder(const SearchOptions& options, ApiType apiType);
  // Reverse geocoding; the point itself is written by the caller.
  explicit RequestBuilder(const ReverseGeoOptions& options);

  // Proximity, origin, limit and time deviation of one request.
  static std::string getSearchUrl(const RequestOptions& request);
  static std::string getCategoriesUrl(const CategoryOptions& options);

  const std::string& params() const { return params_; }
  const std::optional<std::vector<uint8_t>>& body() const { return body_; }

 private:
  std::string params_;
  std::optional<std::vector<uint8_t>> body_;
};

// False for `access_token` and `session_token`, which only the engine
// writes: an extra or server-chosen parameter of either name is dropped,
// with a warning.
bool keepsExtraParameter(std::string_view name);

// A parameter value as the service reads it: bytes outside
// A-Z a-z 0-9 - . _ ~ , are percent-encoded with lower-case hex.
std::string encodeParameterValue(std::string_view value);

}  // namespace lumora::search
