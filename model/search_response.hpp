// model: the records, enumerations and interfaces that the core and the offline engine
// both speak, with the geometry and text forms they share.
//
// The answer to one request: the request, its results or why there are none,
// and the service's answer identifier.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lumora/model/error.hpp"
#include "lumora/model/options.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search {

struct SearchResponse {
  RequestOptions request;
  Expected<std::vector<SearchResult>> results{std::vector<SearchResult>{}};
  std::string responseUUID;
  bool operator==(const SearchResponse&) const = default;
};

using SearchCallback = std::function<void(SearchResponse)>;
using CategoriesCallback = std::function<void(Expected<std::vector<Category>>)>;
using FeedbackEventCallback = std::function<void(std::string)>;
using VoidCallback = std::function<void()>;

}  // namespace lumora::search
