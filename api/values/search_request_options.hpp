// The query and proximity of the request that led to a suggestion or result.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lumora/api/values/coordinate.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

// A value pair of the query text and an optional proximity; equality, the platform coding and the
// hash are declared for it below, so it can be compared, stored and used as a map key.
class SearchRequestOptions {
 public:
  // The query is moved in, so a caller passing a temporary string avoids a copy; proximity stays
  // absent when none is given.
  SearchRequestOptions(std::string query, std::optional<Coordinate> proximity)
      : query_(std::move(query)), proximity_(proximity) {}

  const std::string& query() const { return query_; }
  const std::optional<Coordinate>& proximity() const { return proximity_; }

  bool operator==(const SearchRequestOptions& other) const;

 private:
  std::string query_;
  std::optional<Coordinate> proximity_;
};

}  // namespace LumoraSearch

// Lets the host encoder write and read these options as a stored value.
template <>
struct lumora::host::Coding<LumoraSearch::SearchRequestOptions> {
  static void encode(const Encoder& encoder, const LumoraSearch::SearchRequestOptions& value);
  static LumoraSearch::SearchRequestOptions decode(const Decoder& decoder);
};

// Lets the options serve as a key in std::unordered_map and similar containers.
template <>
struct std::hash<LumoraSearch::SearchRequestOptions> {
  size_t operator()(const LumoraSearch::SearchRequestOptions& options) const;
};
